#pragma once
// Every control kind of the skin library, for windows and pages.

#include "platform/skin/color_palette.h"
#include "platform/skin/container.h"
#include "platform/skin/control.h"
#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/skin/slider.h"
#include "platform/skin/tray_icon.h"
#include "platform/skin/window_impl_base.h"

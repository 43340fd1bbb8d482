#pragma once
// X11 errors that must not end the program.

namespace quillon::skin::sdl {

// Another thread wakes the UI thread's wait by sending an event to one of our
// windows over SDL's second X connection. When that window was closed just
// before (a dialog, or every window at the end), the server answers BadWindow
// and Xlib's default handler ends the process. Such a wake-up is not needed
// (the UI thread is awake already), so that error alone is let pass; every
// other error goes on to the handler installed before (Xlib's default).
// Called before SDL's video starts: SDL's own handler passes errors on to the
// one it found, and puts that one back when video stops, just before it
// closes its connections (where a late error is read). Xlib has one handler
// per process.
void LetLateWakeupsPass();

}  // namespace quillon::skin::sdl

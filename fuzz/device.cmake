# What the mouse answers and reports: replies, input reports, device events.
quillon_fuzz(fuzz_device_replies ${CMAKE_CURRENT_LIST_DIR}/device_replies_fuzz.cpp
             LIBS quillon_device)

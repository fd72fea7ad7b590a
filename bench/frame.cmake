if(TARGET orvane_io)
    orvane_add_bench(frame_bench orvane_io)
endif()

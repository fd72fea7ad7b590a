if(TARGET orvane_io)
    orvane_add_bench(io_bench orvane_io)
endif()

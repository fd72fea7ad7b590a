if(TARGET orvane_io)
    orvane_add_bench(recovery_bench orvane_io)
endif()

if(TARGET orvane_app)
    orvane_add_bench(long_work_stall_bench orvane_app)
endif()

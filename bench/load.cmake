if(TARGET orvane_model)
    orvane_add_bench(load_bench orvane_model orvane_bench_main)
endif()

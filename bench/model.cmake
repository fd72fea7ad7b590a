if(TARGET orvane_model)
    orvane_add_bench(model_bench orvane_model orvane_bench_main)
endif()

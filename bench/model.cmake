if(TARGET orvane_model)
    orvane_add_bench(model_bench orvane_model)
endif()

if(TARGET orvane_app)
    orvane_add_bench(canvas_bench orvane_app Qt6::Test)
    # The fresh program start the open benchmark of process_bench times.
    add_executable(orvane_open_probe open_probe.cpp)
    target_link_libraries(orvane_open_probe PRIVATE orvane_app)
    add_dependencies(orvane_open_probe orvane_resources)
endif()

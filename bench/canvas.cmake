if(TARGET orvane_app)
    orvane_add_bench(canvas_bench orvane_app Qt6::Test)
    # The fresh program start the open benchmark of process_bench times.
    add_executable(orvane_open_probe open_probe.cpp)
    target_link_libraries(orvane_open_probe PRIVATE orvane_app)
    add_dependencies(orvane_open_probe orvane_resources)
    # Its baseline: a fresh libjpeg-turbo decode into an RGB buffer.
    find_package(JPEG REQUIRED)
    add_executable(jpeg_decode_probe jpeg_decode_probe.cpp)
    target_link_libraries(jpeg_decode_probe PRIVATE JPEG::JPEG)
endif()

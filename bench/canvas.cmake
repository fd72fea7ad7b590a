if(TARGET orvane_app)
    find_package(JPEG REQUIRED)
    orvane_add_bench(canvas_bench orvane_app Qt6::Test JPEG::JPEG)
endif()

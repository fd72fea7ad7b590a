if(TARGET orvane_canvas)
    find_package(JPEG REQUIRED)
    orvane_add_bench(canvas_bench orvane_canvas Qt6::Test JPEG::JPEG)
endif()

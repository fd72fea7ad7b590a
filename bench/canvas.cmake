if(TARGET orvane_canvas)
    orvane_add_bench(canvas_bench orvane_canvas)
endif()

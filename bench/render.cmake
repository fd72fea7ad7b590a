if(TARGET orvane_render)
    orvane_add_bench(render_bench orvane_render)
endif()

# The walking cost beside a bare reference program: bench/cpu.sh runs both and compares them.
find_package(X11 REQUIRED)
add_executable(referencia_xlib ${CMAKE_CURRENT_SOURCE_DIR}/referencia_xlib.cpp)
target_link_libraries(referencia_xlib PRIVATE X11::X11)
add_executable(mover_janela ${CMAKE_CURRENT_SOURCE_DIR}/mover_janela.cpp)
target_link_libraries(mover_janela PRIVATE zelvik_nucleo zelvik_plataforma)

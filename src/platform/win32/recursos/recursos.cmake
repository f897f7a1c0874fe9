# The resources of zelvik.exe: the icon rendered from the tray artwork at build time, the
# version information from project(VERSION) and the application manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(zelvik_recursos_dir ${CMAKE_CURRENT_LIST_DIR})
set(zelvik_gerado ${CMAKE_BINARY_DIR}/gerado)
configure_file(${zelvik_recursos_dir}/zelvik.manifest.in ${zelvik_gerado}/zelvik.manifest @ONLY)
add_custom_command(OUTPUT ${zelvik_gerado}/zelvik.ico
    COMMAND ${Python3_EXECUTABLE} ${zelvik_recursos_dir}/gerar_ico.py
            ${CMAKE_SOURCE_DIR}/assets/icone_tray.png ${zelvik_gerado}/zelvik.ico
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/icone_tray.png ${zelvik_recursos_dir}/gerar_ico.py
    COMMENT "Rendering zelvik.ico from the tray artwork"
    VERBATIM)
target_sources(zelvik PRIVATE ${zelvik_recursos_dir}/zelvik.rc ${zelvik_gerado}/zelvik.ico)
# windres finds the generated files through the include path; it does not track them itself.
target_include_directories(zelvik PRIVATE ${zelvik_recursos_dir} ${zelvik_gerado})
set_source_files_properties(${zelvik_recursos_dir}/zelvik.rc PROPERTIES OBJECT_DEPENDS
    "${zelvik_gerado}/zelvik.ico;${zelvik_gerado}/zelvik.manifest;${zelvik_gerado}/versao.h;${zelvik_recursos_dir}/recursos.h")

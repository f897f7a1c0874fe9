# embutir_pngs(PREFIX file1 NAME1 file2 NAME2 ...)
# Generates a source that holds each file's bytes as `extern const std::span<const std::uint8_t> zelvik::NAME`.
# Works the same for the native and the mingw-w64 build (no objcopy, no resource compiler).
function(embutir_pngs prefixo)
    set(saida ${CMAKE_BINARY_DIR}/gerado/${prefixo}.cpp)
    set(args ${ARGN})
    set(arquivos)
    list(LENGTH args n)
    math(EXPR ultimo "${n} - 1")
    foreach(i RANGE 0 ${ultimo} 2)
        list(GET args ${i} arq)
        list(APPEND arquivos ${arq})
    endforeach()
    add_custom_command(OUTPUT ${saida}
        COMMAND ${CMAKE_COMMAND} -DSAIDA=${saida} "-DPARES=${args}" -P ${CMAKE_SOURCE_DIR}/cmake/embutir_gerar.cmake
        DEPENDS ${arquivos} ${CMAKE_SOURCE_DIR}/cmake/embutir_gerar.cmake
        COMMENT "Embedding built-in pictures"
        VERBATIM)
    set(${prefixo}_FONTE ${saida} PARENT_SCOPE)
endfunction()

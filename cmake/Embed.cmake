# smaylokhod_embed(<target> <resource-name> <file>)
# Compiles <file> into <target> as a named resource that forms::FindResource
# finds at run time. The bytes are written out as a C array at build time.
function(smaylokhod_embed target name file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DNAME=${name}
            -P "${SMAYLOKHOD_CMAKE_DIR}/EmbedFile.cmake"
    DEPENDS "${abs}" "${SMAYLOKHOD_CMAKE_DIR}/EmbedFile.cmake"
    COMMENT "Embedding ${name}" VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

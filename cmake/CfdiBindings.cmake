# Typed XML binding classes, generated at build time from compact module descriptions (*.xbind).
add_executable(cfdi_bindgen ${PROJECT_SOURCE_DIR}/tools/cfdi_bindgen/cfdi_bindgen.cpp)

# cfdi_bindings(<target> <description>...): generates each module's header and source into the
# build tree and compiles them into the target; they are included as "cfdi/records/<module>.h".
function(cfdi_bindings target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/cfdi/records)
  foreach(description IN LISTS ARGN)
    get_filename_component(module ${description} NAME_WE)
    add_custom_command(
      OUTPUT ${out}/${module}.h ${out}/${module}.cpp
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND cfdi_bindgen ${description} ${out}/${module}.h ${out}/${module}.cpp
      DEPENDS cfdi_bindgen ${description}
      COMMENT "Generating XML binding ${module}"
      VERBATIM)
    set_source_files_properties(${out}/${module}.h ${out}/${module}.cpp PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${out}/${module}.h ${out}/${module}.cpp)
  endforeach()
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()

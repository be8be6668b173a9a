# The shell completions, filled in from the tool's own tables (the labels and how many they
# are) by fill_in, which is built from the same layers as the tool: a label changes in one
# place only. NAME is the target that makes DIR/huepatch.bash and DIR/_huepatch from the
# templates here, DRIVER the driver layer to take the facts from.
#   huepatch_completions(NAME DRIVER DIR)
function(huepatch_completions name driver dir)
  set(fill_in ${name}_fill_in)
  add_executable(${fill_in} ${PROJECT_SOURCE_DIR}/completions/fill_in.cpp)
  target_link_libraries(${fill_in} PRIVATE ${driver})
  set(outputs "")
  foreach(file huepatch.bash _huepatch)
    set(template ${PROJECT_SOURCE_DIR}/completions/${file}.in)
    add_custom_command(OUTPUT ${dir}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${fill_in} ${template} ${dir}/${file}
      DEPENDS ${fill_in} ${template}
      VERBATIM)
    list(APPEND outputs ${dir}/${file})
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${outputs})
endfunction()

huepatch_completions(completions hp_driver ${PROJECT_BINARY_DIR}/completions)

# Fails when an engine file includes game code or a folder above its own (cmake -DROOT=<tree> -P this).
#
# The engine's folders, each over the folders it may include (and, through them, what they may):
#
#   core                                 objects, lifecycle, clocks, reflection
#   data      core                       level data: loader, codecs, assets
#   physics   data       anim  data      audio  data      input  data
#   render    anim                       (posing reads the animators)
#   nav       physics                    (the navmesh is built from the colliders)
#   ui        input render               (the on-screen stick feeds the axes; widgets draw)
#   platform  every other engine folder  (the desktop: window, loop, devices)
#
# Game folders (level/, frontend/, services/, account/, server/, apps/, autopilot/ and the rest) sit above
# the whole engine: an engine file may name only engine/<folder>/ headers of its own folder or below.
cmake_minimum_required(VERSION 3.25)

set(direct_core "")
set(direct_data core)
set(direct_physics data)
set(direct_anim data)
set(direct_audio data)
set(direct_input data)
set(direct_render anim)
set(direct_nav physics)
set(direct_ui input render)
set(direct_platform physics anim audio input render nav ui)
set(folders core data physics anim audio input render nav ui platform)

if(NOT ROOT)
  message(FATAL_ERROR "give the source tree: cmake -DROOT=<dir> -P CheckLayering.cmake")
endif()

# What a folder may include: itself and everything below it.
function(below folder out)
  set(result ${folder})
  set(todo ${direct_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND todo ${direct_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(GLOB present LIST_DIRECTORIES true RELATIVE ${ROOT}/engine ${ROOT}/engine/*)
set(faults "")
foreach(folder ${present})
  if(NOT IS_DIRECTORY ${ROOT}/engine/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST folders)
    list(APPEND faults "engine/${folder}/: a folder with no place in the engine's order (add it to cmake/CheckLayering.cmake)")
    continue()
  endif()
  below(${folder} allowed)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/engine/${folder}/*.h ${ROOT}/engine/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      if(included MATCHES "^engine/([^/]+)/")
        set(to ${CMAKE_MATCH_1})
        if(NOT to IN_LIST allowed)
          list(APPEND faults "${source} includes \"${included}\": engine/${folder} may include only ${allowed_text}")
        endif()
      elseif(included MATCHES "/")
        list(APPEND faults "${source} includes \"${included}\": the engine never includes game code")
      endif()
      # A bare name ("Foo.h") is a file beside the includer.
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) against the engine's layering:\n  ${text}")
endif()
message(STATUS "engine layering holds: ${folders}")

# CMake helpers shared by the project's folders.
#
#   lm_copy_res(<target>)   the resource folder beside a window executable
#   lm_add_test(<name> ...) a GoogleTest executable whose cases ctest runs,
#                           labelled by kind

# The resource folder travels beside every executable that shows windows, as
# it does when installed: <folder of the executable>/res/ with the three
# tables, images/ and web/ (the SVG sources stay behind). The copy is
# refreshed whenever a resource changes.
function(lm_copy_res target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  set(src ${PROJECT_SOURCE_DIR}/res)
  file(GLOB tables CONFIGURE_DEPENDS ${src}/*.json)
  # images/ and web/ are shipped; src/ (the images' sources) stays behind.
  set(copy_folders)
  set(shipped ${tables})
  foreach(sub images web)
    if(IS_DIRECTORY ${src}/${sub})
      file(GLOB_RECURSE sub_files CONFIGURE_DEPENDS ${src}/${sub}/*)
      list(APPEND shipped ${sub_files})
      list(APPEND copy_folders COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/${sub} ${dir}/res/${sub})
    endif()
  endforeach()
  # Executables that share a folder share one copy: two copies of the same
  # folder running at once in a parallel build would delete each other's.
  get_property(copier GLOBAL PROPERTY "lm_res_copier_${dir}")
  if(copier)
    add_custom_target(${target}_res)
    add_dependencies(${target}_res ${copier})
    add_dependencies(${target} ${target}_res)
    return()
  endif()
  set_property(GLOBAL PROPERTY "lm_res_copier_${dir}" ${target}_res)
  set(stamp ${dir}/res/.copied)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/res
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/res
    COMMAND ${CMAKE_COMMAND} -E copy ${tables} ${dir}/res/
    ${copy_folders}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${shipped}
    COMMENT "Copying the resource folder beside ${target}"
    VERBATIM)
  add_custom_target(${target}_res DEPENDS ${stamp})
  add_dependencies(${target} ${target}_res)
endfunction()

# lm_add_test(<name> [GUI] [LABELS <label>...] SOURCES <file>... LIBS <lib>...)
#
# Every case becomes a ctest test carrying the labels of its kind, so that a
# part of the suite can be run alone (ctest -L engine):
#   engine  the GUI-free libraries; no display, office or media server
#   gui     the real window under the test display
#   office  real LibreOffice
#   video   the real RTSP server and FFmpeg decoding
# Without LABELS the kind follows the folder: tests/ui → gui, tests/present
# → office, tests/video → video, everything else → engine; GUI adds gui.
#
# Tests that use the X display (GUI, or labelled gui or office) share one
# lock: they move the pointer, take the focus and grab the screen, so two of
# them must never run at once even when ctest runs in parallel.
function(lm_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lm_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE LM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             LM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels ${T_LABELS})
  if(NOT labels)
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/ui(/|$)")
      set(labels gui)
    elseif(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/present(/|$)")
      set(labels office)
    elseif(CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/video(/|$)")
      set(labels video)
    else()
      set(labels engine)
    endif()
  endif()
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  list(REMOVE_DUPLICATES labels)
  set(lock "")
  if("gui" IN_LIST labels OR "office" IN_LIST labels)
    set(lock " RESOURCE_LOCK x_display")
  endif()
  # gtest_discover_tests writes its properties out as one flat list, so a
  # test with two labels would get the first only and every property after
  # it would be lost (the display lock among them). The labels and the lock
  # are set by a file of our own, read by ctest after the discovered tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT 300)
  set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props_file}"
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"${lock})\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
endfunction()

# The layering test: every project include must be allowed by the links of
# the library or program that includes it (its own files, or a library it
# links, directly or through others). The libraries' sources and links are
# written to <build>/layering.txt for scripts/check_layers.py. Call once, at
# the end of the top CMakeLists.txt.
function(lm_collect_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lm_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(lm_add_layering_test)
  lm_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    get_target_property(links ${t} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set(files "")
    foreach(s IN LISTS sources)
      if(s MATCHES "\\.(cpp|cc|c|h|hpp)$")
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
        list(APPEND files ${abs})
      endif()
    endforeach()
    string(APPEND text "${t}\t${dir}\t${files}\t${links}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layering.txt "${text}")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME layering
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check_layers.py
                   ${PROJECT_BINARY_DIR}/layering.txt ${PROJECT_SOURCE_DIR})
  set_tests_properties(layering PROPERTIES LABELS engine TIMEOUT 60)
endfunction()

# Helpers shared by every folder: one library per module, one test program per test folder.

# korvane_library(NAME engine_core SOURCES a.cpp b.cpp DEPS engine_reflect PkgConfig::BULLET)
# A library's own headers in its internal/ folder are private to it: see korvane_use_internals.
function(korvane_library)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${K_NAME} STATIC ${K_SOURCES})
  target_include_directories(${K_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${K_NAME} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  set(internal ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  if(IS_DIRECTORY ${internal})
    set_target_properties(${K_NAME} PROPERTIES KORVANE_INTERNAL_DIR ${internal})
    korvane_use_internals(${K_NAME} ${K_NAME})
    korvane_check_internals(${K_NAME} ${internal})
  endif()
endfunction()

# Module-internal headers live in <module>/internal/ and are included by their bare name ("world.h")
# through a private include directory. Each one opens with
#   #ifndef KORVANE_INTERNAL_ENGINE_PHYSICS
#   #error "engine/physics/internal/ is private to engine_physics; include engine/physics/physics.h"
#   #endif
# so reaching one by its full path from anywhere else stops the build. The library itself and the
# white-box tests that ask for it (korvane_test ... INTERNALS engine_tween) get the definition.
function(korvane_use_internals target library)
  get_target_property(dir ${library} KORVANE_INTERNAL_DIR)
  if(NOT dir)
    message(FATAL_ERROR "${target} asks for the internals of ${library}, which has no internal/ folder")
  endif()
  string(TOUPPER ${library} upper)
  target_include_directories(${target} PRIVATE ${dir})
  target_compile_definitions(${target} PRIVATE KORVANE_INTERNAL_${upper})
endfunction()

# One test per internal header: a file outside the library that includes it by its full path must
# fail to compile with the guard's message.
function(korvane_check_internals library dir)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  foreach(h IN LISTS headers)
    get_filename_component(name ${h} NAME_WE)
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/internal_probe_${name}.cpp)
    file(WRITE ${probe} "#include \"${rel}/${name}.h\"\n")
    add_test(NAME layout.internal.${library}.${name}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -Wfatal-errors -I${CMAKE_SOURCE_DIR} ${probe})
    set_tests_properties(layout.internal.${library}.${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "is private to ${library}")
  endforeach()
endfunction()

# korvane_test(NAME core_tests SOURCES a_test.cpp DEPS engine_core [INTERNALS engine_tween])
# Each test folder is one program; CTest sees every gtest case on its own.
function(korvane_test)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS;INTERNALS" ${ARGN})
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  foreach(lib IN LISTS K_INTERNALS)
    korvane_use_internals(${K_NAME} ${lib})
  endforeach()
  include(GoogleTest)
  gtest_discover_tests(${K_NAME}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};SDL_AUDIODRIVER=dummy"
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvane_bench(NAME core_bench SOURCES a_bench.cpp DEPS engine_core)
function(korvane_bench)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE ${K_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# korvane_layer(TARGET game_track DIRS game/track USES track)
# The game's libraries form a tree (core <- physics <- track <- level, menus beside). This keeps
# TARGET (a library or a test program) and the sources under DIRS to the game modules in USES:
# configuring fails when TARGET links another game library, directly or through its dependencies, and
# the test "layers.<TARGET>" fails when a file under DIRS includes a header of another game module.
function(korvane_layer)
  cmake_parse_arguments(K "" "TARGET" "DIRS;USES" ${ARGN})
  set(forbidden)
  foreach(m IN LISTS KORVANE_GAME_MODULES)
    if(NOT m IN_LIST K_USES)
      list(APPEND forbidden game_${m})
    endif()
  endforeach()
  # Every target of the project must exist before the links can be followed.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _korvane_check_links [[${K_TARGET}]] [[${forbidden}]])")
  list(JOIN K_DIRS "," dirs)
  list(JOIN K_USES "," uses)
  list(JOIN KORVANE_GAME_MODULES "," modules)
  add_test(NAME layers.${K_TARGET}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DDIRS=${dirs} -DUSES=${uses} -DMODULES=${modules}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
  get_property(selfTested GLOBAL PROPERTY KORVANE_LAYER_SELF_TEST)
  if(NOT selfTested)
    set_property(GLOBAL PROPERTY KORVANE_LAYER_SELF_TEST ON)
    add_test(NAME layers.check_finds_a_wrong_include
      COMMAND ${CMAKE_COMMAND} -DSELF_TEST=${CMAKE_BINARY_DIR}/layer_check_self_test
              -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
  endif()
endfunction()

function(_korvane_check_links target forbidden)
  set(todo ${target})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    set(links)
    get_target_property(imported ${t} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(lib IN LISTS links)
      if(lib MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(lib ${CMAKE_MATCH_1})
      endif()
      if(NOT TARGET ${lib} OR lib IN_LIST seen)
        continue()
      endif()
      if(NOT DEFINED via_${lib})
        set(via_${lib} ${t})
      endif()
      if(lib IN_LIST forbidden)
        set(path ${lib})
        set(step ${t})
        while(NOT step STREQUAL target)
          list(PREPEND path ${step})
          set(step ${via_${step}})
        endwhile()
        list(PREPEND path ${target})
        list(JOIN path " -> " chain)
        message(FATAL_ERROR "${target} must not link ${lib} (${chain}): the game's libraries form a tree, "
                            "track below level, and nothing below a library may use it.")
      endif()
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
endfunction()

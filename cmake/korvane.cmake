# Helpers shared by every folder: one library per module, one test program per test folder.

# korvane_library(NAME engine_core SOURCES a.cpp b.cpp DEPS engine_reflect PkgConfig::BULLET)
function(korvane_library)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${K_NAME} STATIC ${K_SOURCES})
  target_include_directories(${K_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${K_NAME} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
endfunction()

# korvane_test(NAME core_tests SOURCES a_test.cpp DEPS engine_core)
# Each test folder is one program; CTest sees every gtest case on its own.
function(korvane_test)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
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

# Shared settings for every target of ours: warnings as errors, the repository root as include root.

add_compile_options(-Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# GCC 12 at -O3 (Release) reports overlapping copies inside libstdc++'s own inlined string code where
# there are none (assigning "-" to a string is enough): a false alarm of that compiler, so it is off.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(TRAM_SANITIZE)
    add_compile_options(-fsanitize=${TRAM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TRAM_SANITIZE})
endif()
include_directories(${PROJECT_SOURCE_DIR})
add_compile_definitions(GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
                        TRAM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# tram_library(name SOURCES ... LIBS ...): a static library of one module, recorded in a global list
# under `group` (platform, game, content) so the layer's interface library links them all.
function(tram_library name)
    cmake_parse_arguments(ARG "" "GROUP" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY TRAM_${ARG_GROUP}_LIBS ${name})
endfunction()

# tram_test(name [SDL] SOURCES ... LIBS ...): one GoogleTest program of a module, registered with CTest.
# SDL programs draw through the offscreen driver, where LeakSanitizer would report Mesa's own allocations.
function(tram_test name)
    cmake_parse_arguments(ARG "SDL" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(ARG_SDL)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                             PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
endfunction()

# Add every listed subfolder that has a CMakeLists.txt; modules arrive one by one.
function(tram_add_present_subdirs)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

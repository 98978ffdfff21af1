# The web build, with Emscripten's toolchain (tools/web build): the engine, the game and the content as
# the native build has them, the web backend instead of SDL, and the page around it.
#
# Threads: the ad network and analytics run their own threads, so the program is built with pthreads
# (shared memory: the page must be cross-origin isolated, which its service worker makes it on a host
# that does not send the headers, web/service-worker.js). C++
# exceptions are caught by the engine (a broken component never stops the frame), so they are on.

set(web_flags -pthread -fexceptions)
# libc++ 13 has only <experimental/coroutine>, which clang 14 calls deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_compile_options(${web_flags})
add_link_options(${web_flags})

# The header-only libraries come from the system's include folder, through a folder of links to them
# alone: the system folder itself would bring the host's C library headers in front of Emscripten's.
set(TRAM_WEB_HEADERS /usr/include CACHE PATH "Where glm/, nlohmann/ and stb/ are found")
set(web_headers ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(library glm nlohmann stb)
    if(NOT EXISTS ${TRAM_WEB_HEADERS}/${library})
        message(FATAL_ERROR "web build: ${TRAM_WEB_HEADERS}/${library} is missing "
                            "(tools/web build installs libglm-dev, nlohmann-json3-dev and libstb-dev)")
    endif()
    file(CREATE_LINK ${TRAM_WEB_HEADERS}/${library} ${web_headers}/${library} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${web_headers})

# The targets the modules name; the flags above and the folder above already provide them.
foreach(target glm::glm nlohmann_json::nlohmann_json Threads::Threads)
    add_library(${target} INTERFACE IMPORTED)
endforeach()

add_subdirectory(platform)
add_subdirectory(game)
add_subdirectory(content)
add_subdirectory(web)

# Unit tests of the web's own pieces, run under Node (Emscripten's toolchain sets it as the emulator).
if(TRAM_TESTS)
    enable_testing()
    set(TRAM_WEB_GOOGLETEST /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the web")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TRAM_WEB_GOOGLETEST} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(target gtest gtest_main)
        target_compile_options(${target} PRIVATE -Wno-error)
    endforeach()

    add_executable(tests_web_prefs tests/platform/prefs/web_prefs_store_test.cpp)
    target_link_libraries(tests_web_prefs PRIVATE platform_prefs gtest gtest_main)
    # Node 18 and later have fetch, which this Emscripten's loader would try on a local path.
    target_link_options(tests_web_prefs PRIVATE -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sPTHREAD_POOL_SIZE=2)
    add_test(NAME tests_web_prefs COMMAND node --no-experimental-fetch $<TARGET_FILE:tests_web_prefs>)
endif()

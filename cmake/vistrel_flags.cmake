# SPDX-License-Identifier: GPL-3.0-or-later
# The language standard and compile flags of every Vistrel build (the main one and the fuzz
# build), defined once; the flags as the interface target vistrel_flags. Every engine library
# links it publicly: the engine's headers hold inline arithmetic, so whatever includes them is
# compiled the same way.
include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(VISTREL_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)

add_library(vistrel_flags INTERFACE)
set(VISTREL_FLAGS_DIR ${CMAKE_CURRENT_LIST_DIR})
# Results are pinned to x87 extended arithmetic in the written order of operations.
target_compile_options(vistrel_flags INTERFACE -Wall -Wextra -ffp-contract=off -fno-fast-math)
# SSE3 (every x86-64 processor since 2005) truncates an extended real with fisttp; without it
# each conversion switches the x87 control word twice, which stalls for up to 100 cycles.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    target_compile_options(vistrel_flags INTERFACE -msse3)
endif()
# Our own extended type in place of the x87's, which the other processors use anyway: the tests
# and the bench compare the two on x86-64.
option(VISTREL_OWN_EXTENDED "Real arithmetic in our own extended type, not the x87's" OFF)
if(VISTREL_OWN_EXTENDED)
    target_compile_definitions(vistrel_flags INTERFACE VISTREL_OWN_EXTENDED)
endif()
if(WIN32)
    # Windows 7 and later; <windows.h> without its rarely used parts and its min and max macros.
    target_compile_definitions(vistrel_flags INTERFACE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN
                                                       NOMINMAX)
endif()
if(EMSCRIPTEN)
    # The engine reports its errors as exceptions, which emscripten leaves uncaught by default;
    # the arrays of a large face need the memory to grow. Vectors of two doubles, memory filled
    # and copied in one instruction, and saturating conversions, which node 20 and every browser
    # of the last years run.
    target_compile_options(vistrel_flags INTERFACE -fexceptions -msimd128 -mbulk-memory
                           -mnontrapping-fptoint -msign-ext)
    target_link_options(vistrel_flags INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)
endif()
if(VISTREL_SANITIZE)
    target_compile_options(vistrel_flags INTERFACE -fsanitize=address,undefined
                           -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(vistrel_flags INTERFACE -fsanitize=address,undefined)
endif()

# Puts the headers of <folder> (a folder of the source tree) on <target>'s public include path
# as "<name of the folder>/...", through a directory of the build tree that holds that folder
# alone: the target and whatever links it see those headers and no others of the tree.
function(vistrel_include_root target folder)
    get_filename_component(name ${folder} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# The platform layer: where <folder>/windows/ holds a file of the same name as one of the
# <sources> of <folder> (named by full path, or relative to <folder>), the Windows build
# compiles that file in its place, behind the same header; the other files of windows/ are the
# Windows layer's own. The WebAssembly build does the same with <folder>/wasm/. Sets <out> to
# the list.
function(vistrel_platform_sources out folder)
    set(sources ${ARGN})
    set(platform "")
    if(WIN32)
        set(platform windows)
    elseif(EMSCRIPTEN)
        set(platform wasm)
    endif()
    if(platform)
        file(GLOB platform_sources CONFIGURE_DEPENDS ${folder}/${platform}/*.cpp)
        foreach(platform_source ${platform_sources})
            get_filename_component(name ${platform_source} NAME)
            list(REMOVE_ITEM sources ${folder}/${name} ${name})
            list(APPEND sources ${platform_source})
        endforeach()
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# One engine folder's static library, vistrel_<folder>, from the folder's sources. A file sees
# the headers of exactly the folders its library links, so an include against the direction of
# the layers fails to compile ("No such file or directory").
function(vistrel_engine_library folder)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    vistrel_platform_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} ${sources})
    add_library(vistrel_${folder} STATIC ${sources})
    vistrel_include_root(vistrel_${folder} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(vistrel_${folder} PUBLIC vistrel_flags)
endfunction()

# Under emscripten, makes <target> a program for node, at the top of the build tree: one .js file
# with the WebAssembly inside
# (node's loader cannot fetch a separate .wasm by its path), working on the real files and
# returning its exit status. Elsewhere it does nothing.
function(vistrel_node_program target)
    if(EMSCRIPTEN)
        target_link_options(${target} PRIVATE -sSINGLE_FILE=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1
                            --pre-js ${VISTREL_FLAGS_DIR}/node-environment.js)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                     ${VISTREL_FLAGS_DIR}/node-environment.js)
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
endfunction()

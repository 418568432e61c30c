# One place that gives every target the project's warnings and sanitizer flags.
option(KIV_ASAN "Build with AddressSanitizer" OFF)
option(KIV_UBSAN "Build with UndefinedBehaviorSanitizer" OFF)
option(KIV_WERROR "Treat warnings as errors" OFF)
# The LLVM linker: much faster than the default one on the sanitized programs with their line tables.
option(KIV_LLD "Link with lld" OFF)
if(KIV_LLD)
    add_link_options(-fuse-ld=lld)
endif()
# Test programs compile their files a batch at a time: the heavy shared headers and their inline code once a batch.
option(KIV_UNITY_TESTS "Compile the test programs' files in batches (unity build)" ON)

function(kiv_target_options target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual)
    if(KIV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    set(san "")
    if(KIV_ASAN)
        list(APPEND san address)
    endif()
    if(KIV_UBSAN)
        list(APPEND san undefined)
    endif()
    if(san)
        list(JOIN san "," sanlist)
        target_compile_options(${target} PRIVATE -fsanitize=${sanlist} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=${sanlist})
    endif()
endfunction()

# Library from every source of the given folders (non-recursive); later work only adds files.
function(kiv_folder_library target)
    set(srcs "")
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND srcs ${found})
    endforeach()
    if(NOT srcs)
        # A folder whose first files have not arrived yet still yields a linkable library.
        set(empty ${CMAKE_BINARY_DIR}/empty_${target}.cpp)
        file(WRITE ${empty} "// no sources yet\n")
        list(APPEND srcs ${empty})
    endif()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    kiv_target_options(${target})
endfunction()

# One test executable per tests/<folder>, registered with ctest by kiv_register_gtest. The libraries given must
# bring a main (the harness or GTest::gtest_main).
function(kiv_test_folder folder)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    string(REPLACE "/" "_" target "test_${folder}")
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gmock GTest::gtest Threads::Threads)
    target_compile_definitions(${target} PRIVATE KIV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    kiv_target_options(${target})
    if(KIV_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # A fixture from a batched file counts as declared in a header.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    if(TARGET kiv_sample_plain)
        add_dependencies(${target} kiv_sample_plain)
    endif()
    kiv_register_gtest(${target} ${folder})
endfunction()

# Test programs that pass run whole and in any order: ctest runs each of them whole, cut into shards
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX) so that ctest -j keeps the cores busy and a process starts a few times a
# program rather than once a test; gtest's own summary names each failing test. The others still run one process
# a test until their fixtures leave the process as they found it.
set(KIV_TESTS_RUN_WHOLE platform POS PSXEmu engine/input engine/core engine/world engine/resources engine/sound
    engine/state datakit engine/render mechanisms creatures game)
set(KIV_TEST_SHARDS 4)

function(kiv_register_gtest target folder)
    if(folder IN_LIST KIV_TESTS_RUN_WHOLE)
        math(EXPR last "${KIV_TEST_SHARDS} - 1")
        foreach(shard RANGE ${last})
            math(EXPR number "${shard} + 1")
            set(name ${target}.shard${number}of${KIV_TEST_SHARDS})
            add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
            # The longest sample-world runs (the whole attract cycle, the save soak) take minutes under the
            # sanitizers, and a shard holds several.
            set_tests_properties(${name} PROPERTIES TIMEOUT 1800
                ENVIRONMENT "KIV_HOST=headless;GTEST_TOTAL_SHARDS=${KIV_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
        endforeach()
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "KIV_HOST=headless" TIMEOUT 900)
    endif()
endfunction()

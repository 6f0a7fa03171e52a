# The fuzz targets in the ordinary build, each linked with a small driver instead of libFuzzer, and one
# CTest test per target that replays its committed corpus once. Included by tests/CMakeLists.txt; the
# targets themselves are listed here and in fuzz/CMakeLists.txt.
set(SERVERSIDE_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(serverside_add_fuzz_replay name)
    set(target replay_${name})
    add_executable(${target} ${SERVERSIDE_FUZZ_DIR}/Replay.cpp ${ARGN})
    target_include_directories(${target} PRIVATE ${SERVERSIDE_FUZZ_DIR} ${SERVERSIDE_FUZZ_DIR}/../tests/support)
    target_link_libraries(${target} PRIVATE serverside_core)
    set(corpus ${SERVERSIDE_FUZZ_DIR}/corpus/${name})
    # As the system tests: the receive target binds the task server's fixed port.
    if(SERVERSIDE_PRIVATE_NAMESPACES)
        add_test(NAME ${target} COMMAND isolate $<TARGET_FILE:${target}> ${corpus})
    else()
        add_test(NAME ${target} COMMAND ${target} ${corpus})
        set_tests_properties(${target} PROPERTIES RESOURCE_LOCK reply_windows)
    endif()
    set_tests_properties(${target} PROPERTIES LABELS fuzzreplay)
endfunction()

serverside_add_fuzz_replay(fuzz_task_bodies ${SERVERSIDE_FUZZ_DIR}/TaskBodies.cpp)
serverside_add_fuzz_replay(fuzz_server_receive ${SERVERSIDE_FUZZ_DIR}/ServerReceive.cpp)
serverside_add_fuzz_replay(fuzz_can_frames ${SERVERSIDE_FUZZ_DIR}/CanFrames.cpp)
serverside_add_fuzz_replay(fuzz_samples ${SERVERSIDE_FUZZ_DIR}/Samples.cpp)
serverside_add_fuzz_replay(fuzz_module_frames ${SERVERSIDE_FUZZ_DIR}/ModuleFrames.cpp)
# Its CAN device is a plug-in built into the target. Its module replies keep the instrument's reply windows.
target_compile_definitions(replay_fuzz_module_frames PRIVATE QT_STATICPLUGIN)
set_tests_properties(replay_fuzz_module_frames PROPERTIES RESOURCE_LOCK reply_windows)
set_property(TEST replay_fuzz_module_frames APPEND PROPERTY LABELS replywindow)

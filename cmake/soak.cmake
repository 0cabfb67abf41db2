# The soak driver: the whole maker under a seeded random stream (make soak).
add_executable(soak ${CMAKE_SOURCE_DIR}/tests/soak/soak.cpp)
target_link_libraries(soak PRIVATE tdms_maker)
set_target_properties(soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

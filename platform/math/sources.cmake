# Deterministic double-precision math (sonquet/platform/math.h).
set(SONQUET_MATH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/exact_power.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/half_pi_reduction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/int_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqrt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trig.cpp)

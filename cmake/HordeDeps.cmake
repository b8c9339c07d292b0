# Finds every library Horde builds against and wraps the ones without a CMake package as IMPORTED targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json 3 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
# Dates in the user's culture: the local clock writes and reads them.
find_package(ICU REQUIRED COMPONENTS uc i18n)
if(HORDE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(HORDE_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
find_package(SDL2 CONFIG REQUIRED)

# Bullet's own config file is broken on Debian; the FindBullet module works.
find_package(Bullet REQUIRED)
add_library(horde_bullet INTERFACE)
target_include_directories(horde_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(horde_bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour ship neither a config file nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(horde_recast INTERFACE)
target_include_directories(horde_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  target_link_libraries(horde_recast INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# The online parts: the account client (libcurl), horde-server (cpp-httplib, libsodium, libargon2, libpq).
find_package(CURL REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET GLOBAL libargon2)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
pkg_check_modules(PQ REQUIRED IMPORTED_TARGET GLOBAL libpq)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET GLOBAL libsecret-1)

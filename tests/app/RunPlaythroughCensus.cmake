# Plays the sample game's play-through headless on a copy of the sample data with KIV_CENSUS and checks which
# object types it constructs against the types of ObjectType: each is either constructed or named below as not
# yet met on the play-through. A named type that the play-through does construct fails too, so that the list
# only ever shrinks.
#   cmake -DKIV2=... -DDATA=... -DWORK=... -DINPUT=... -DFRAMES=... -DTYPES=engine/core/ObjectType.h
#         [-DGOTO=...] [-DLIST_ONLY=1] -P RunPlaythroughCensus.cmake
# GOTO plays a part of the route that starts at a place; LIST_ONLY only lists the types the run meets (constructed,
# updated and drawn), for such a part, which meets only some of them.
include(${CMAKE_CURRENT_LIST_DIR}/RunCommon.cmake)
kiv_run_require(RunPlaythroughCensus KIV2 DATA WORK INPUT FRAMES TYPES)

# Not met on the play-through yet, by why:
set(not_yet
    # values no class uses, and the pulsing glow, which nothing in the game makes
    Unused40 Unused86 Unused127 PulsingGlow
    # the attract demos' player, made only when a demo plays
    DemoPlayer
    # not made on the part of the route the play-through plays (it ends on coming into the beasts' cave): the
    # places after it, and what nothing on the played part makes (messages, the sacks' rocks and bones, the fart
    # cloud)
    SequenceHolder PaletteTransfer TextMessage ScreenOverlay TessukRecord
    Bone Rock RockSack ThrowableInventory FartCloud InvisibilityFader RisingOrb
    LiftMover Bomb Bullet CrawlingGrelButton RockFallController RingEmitter Spark CollapseCountdown
    CrawlingGrel Drill DoorLock ElectricWall BombExplosion HoveringCreature FallingRock Zubble FlyingGrel
    FlyingGrelSpawner EndingSelector GhostTrapBeacon GhostTrap Welcomer Morbath SecretDoor GrelLocker
    SecurityOrb LandMine MineCar ScreenRumble MotionDetector Skellion RollingBall MotionDetectorBeam
    RingWave Vantaxis SlamDoor LightningBolt SwitchRelay TorturedTessuk
    TrapDoor PatternMine ClimbableWeb PaletteFlash)

file(STRINGS ${TYPES} type_lines REGEX "^ +[A-Za-z0-9]+ = [0-9]+,")
set(all_types "")
foreach(line IN LISTS type_lines)
    string(REGEX MATCH "^ +([A-Za-z0-9]+) = ([0-9]+)," _ "${line}")
    list(APPEND all_types ${CMAKE_MATCH_1})
    set(value_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
foreach(name IN LISTS not_yet)
    if(NOT DEFINED value_${name})
        message(FATAL_ERROR "RunPlaythroughCensus: ${name} is no ObjectType")
    endif()
endforeach()

kiv_run_fresh_work()
set(ENV{KIV_FRAMES} ${FRAMES})
set(ENV{KIV_INPUT} ${INPUT})
set(ENV{KIV_CENSUS} ${WORK}/census.txt)
if(DEFINED GOTO)
    set(ENV{KIV_GOTO} "${GOTO}")
else()
    unset(ENV{KIV_GOTO})
endif()
execute_process(COMMAND ${KIV2} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 800)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "RunPlaythroughCensus: the program ended with ${rc}\n${err}")
endif()
file(STRINGS ${WORK}/census.txt lines)
file(REMOVE_RECURSE ${WORK})
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^type ([0-9]+) [A-Za-z0-9]+ constructed ([0-9]+) updated ([0-9]+) drawn ([0-9]+)$")
        message(FATAL_ERROR "RunPlaythroughCensus: not a census line: \"${line}\"")
    endif()
    set(made_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    set(used_${CMAKE_MATCH_1} "${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
endforeach()

if(LIST_ONLY)
    set(listed "")
    foreach(name IN LISTS all_types)
        set(value ${value_${name}})
        if(DEFINED made_${value} AND made_${value} GREATER 0)
            string(REPLACE " " ";" counts "${used_${value}}")
            list(GET counts 0 updated)
            list(GET counts 1 drawn)
            string(APPEND listed "  ${name} (${value}) constructed ${made_${value}} updated ${updated} drawn ${drawn}\n")
        endif()
    endforeach()
    message(STATUS "RunPlaythroughCensus: the types met:\n${listed}")
    return()
endif()

set(problems "")
set(met "")
foreach(name IN LISTS all_types)
    set(value ${value_${name}})
    list(FIND not_yet ${name} listed)
    if(DEFINED made_${value} AND made_${value} GREATER 0)
        if(NOT listed EQUAL -1)
            string(APPEND problems "  ${name} (${value}) is met now: take it off the list\n")
        endif()
        list(APPEND met ${name})
    elseif(listed EQUAL -1)
        string(APPEND problems "  ${name} (${value}) is not constructed and not named as not yet met\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "RunPlaythroughCensus:\n${problems}")
endif()
list(LENGTH met met_count)
list(LENGTH all_types all_count)
message(STATUS "RunPlaythroughCensus: ${met_count} of ${all_count} types met: ${met}")

# Plays the sample game's play-through headless, segment by segment, each on a fresh copy of the sample data with
# KIV_CENSUS, and checks which object types the segments construct together against the types of ObjectType: each
# is either constructed by a segment or named below as not yet met on the play-through. A named type that a
# segment does construct fails too, so that the list only ever shrinks. Each type constructed is also updated and
# drawn, unless named below as one that is not.
# The same by class, since several classes share a type: every class of the game's folders (creatures, hero,
# mechanisms, effects, frontend, game, engine) that derives from GameObject, however many steps down, is either
# constructed by a segment or named in classes_not_met below with its reason.
# When a place of the sample world brings a class the play-through does not meet yet, this test names it: either
# add a step to the play-through that meets it (tools/playthrough/), or add its name to classes_not_met under a
# comment that says why it is not met. A named class that a segment does construct fails too.
# SEGMENTS is a list of "input|load|frames" entries: each segment starts at the title; load is the save file that
# it loads there (the one the segment before wrote), empty for the first, which starts a new game.
#   cmake -DKIV2=... -DDATA=... -DWORK=... -DSEGMENTS=... -DTYPES=engine/core/ObjectType.h
#         -P RunPlaythroughCensus.cmake
include(${CMAKE_CURRENT_LIST_DIR}/RunCommon.cmake)
kiv_run_require(RunPlaythroughCensus KIV2 DATA WORK SEGMENTS TYPES)

# Not met on the play-through yet, by why:
set(not_yet
    # the first segment's script does not get past the gallery on today's world yet: what lies after it on its route
    GrelSpawner FloorTrigger Welcomer Grenade Meat MotionDetector MotionDetectorBeam Vorsk VorskSpawner Brak PlimpSpawner Plimp TrapDoor PatternMine ClimbableWeb
    # values no class uses, and the pulsing glow, which nothing in the game makes
    Unused40 Unused86 Unused127 PulsingGlow
    # nothing in the game makes them: no factory or caller constructs the sequence holder, the hovering guardian
    # or the ring emitter, and only an emitter makes the ring wave
    SequenceHolder HoveringCreature RingEmitter RingWave
    # types no object carries once made: 81 is only a worker's quick-save record (a Tessuk takes its own type
    # before its constructor ends), 102 only the throwable inventory's record (the inventory itself is of type
    # None), and the screen overlay is a base whose alarm, flash and fades each carry their own type
    TessukRecord ThrowableInventory ScreenOverlay
    # made only by the disc prompt, which shows when a level archive cannot be opened
    TextMessage)

# Met on the play-through but never drawn, by why (a listed type that is drawn fails too):
set(never_drawn
    # no picture of their own: spawners, controllers, timers, relays and the hit-scan shot
    GrelSpawner VorskSpawner PlimpSpawner FlyingGrelSpawner LiftMover Bullet ColourFlicker EndingSelector
    GhostTrapBeacon InvisibilityFader BirdPortal SwitchRelay Well CameraTransition PaletteFlash
    WordMemory ResourceLoader MusicController MusicTrigger CollapseCountdown DemoPlayer
    # put straight into video memory, not drawn as objects: the camera's picture and the movies
    CameraBackground MovieObject
    # drawn only when opened or switched on, which the play-through does not (PauseMenuDrawRunTest draws the menu)
    PauseMenu DevOverlay)
# Met but never updated: its work is done as it is drawn.
set(never_updated PaletteTransfer)

# Classes not constructed on the play-through, by why (names as declared, without a namespace):
set(classes_not_met
    # the first segment's script does not get past the gallery on today's world yet: what lies after it on its route
    Brak Plimp PlimpSpawner Vorsk VorskSpawner Welcomer Grenade Meat BrakSpawner ClimbableWeb FloorTrigger GrelSpawner LcdScreen LevelChangeTrigger MotionDetector MotionDetectorBeam MovingBomb PatternMine SecurityDoor TimedSwitchGroup TrapDoor WebStrand WellLeaf PulsingGlow SnoreEmitter
    # bases: only classes derived from them are made
    AnimatedObject Creature MapRecordObject CrawlingGrelBase DoorBase ExpandingRingBase LeverBase LiftBase
    PaletteFlashBase Platform PullRingBase RollingThrowable ScreenOverlay Throwable ThrowableDispenser UsableMachine
    # nothing in the game makes them: no factory or caller constructs the alarm light, the sequence holder, the
    # hovering guardian (nor so its sprite) or the ring emitter, and only an emitter makes the ring wave
    AlarmLight SequenceHolder HoveringCreature HoveringCreatureSprite RingEmitter RingWave
    # the sample world places no logic gate record
    LogicGate
    # the credits' camera cycler runs only on the good ending's credits, which need 150 rescued workers
    CreditsCameraCycler
    # made only by the disc prompt, which shows when a level archive cannot be opened
    TextMessage
    # the gas clock's dissolve, made only when the clock runs out, which the route never lets happen
    ScreenDissolve)

file(STRINGS ${TYPES} type_lines REGEX "^ +[A-Za-z0-9]+ = [0-9]+,")
set(all_types "")
foreach(line IN LISTS type_lines)
    string(REGEX MATCH "^ +([A-Za-z0-9]+) = ([0-9]+)," _ "${line}")
    list(APPEND all_types ${CMAKE_MATCH_1})
    set(value_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
foreach(name IN LISTS not_yet never_drawn never_updated)
    if(NOT DEFINED value_${name})
        message(FATAL_ERROR "RunPlaythroughCensus: ${name} is no ObjectType")
    endif()
endforeach()

foreach(segment IN LISTS SEGMENTS)
    if(NOT segment MATCHES "^([^|]+)\\|([^|]*)\\|([0-9]+)$")
        message(FATAL_ERROR "RunPlaythroughCensus: not an \"input|load|frames\" segment: \"${segment}\"")
    endif()
    set(input ${CMAKE_MATCH_1})
    set(load "${CMAKE_MATCH_2}")
    set(frames ${CMAKE_MATCH_3})
    # as its digest test runs it: on a fresh copy holding the save it loads
    kiv_run_fresh_work(LOAD "${load}")
    set(ENV{KIV_FRAMES} ${frames})
    set(ENV{KIV_INPUT} ${input})
    set(ENV{KIV_CENSUS} ${WORK}/census.txt)
    unset(ENV{KIV_GOTO})
    execute_process(COMMAND ${KIV2} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 800)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "RunPlaythroughCensus: ${input}: the program ended with ${rc}\n${err}")
    endif()
    file(STRINGS ${WORK}/census.txt lines)
    file(REMOVE_RECURSE ${WORK})
    foreach(line IN LISTS lines)
        if(line MATCHES "^class ([A-Za-z0-9_:]+) type [0-9]+ constructed ([0-9]+)$")
            set(class_count_made ${CMAKE_MATCH_2})
            string(REGEX REPLACE "^.*::" "" class_name "${CMAKE_MATCH_1}")
            if(class_count_made GREATER 0)
                set(class_made_${class_name} 1)
            endif()
            continue()
        endif()
        if(NOT line MATCHES "^type ([0-9]+) [A-Za-z0-9]+ constructed ([0-9]+) updated ([0-9]+) drawn ([0-9]+)$")
            message(FATAL_ERROR "RunPlaythroughCensus: ${input}: not a census line: \"${line}\"")
        endif()
        if(NOT DEFINED made_${CMAKE_MATCH_1})
            set(made_${CMAKE_MATCH_1} 0)
            set(updated_${CMAKE_MATCH_1} 0)
            set(drawn_${CMAKE_MATCH_1} 0)
        endif()
        math(EXPR made_${CMAKE_MATCH_1} "${made_${CMAKE_MATCH_1}} + ${CMAKE_MATCH_2}")
        math(EXPR updated_${CMAKE_MATCH_1} "${updated_${CMAKE_MATCH_1}} + ${CMAKE_MATCH_3}")
        math(EXPR drawn_${CMAKE_MATCH_1} "${drawn_${CMAKE_MATCH_1}} + ${CMAKE_MATCH_4}")
    endforeach()
endforeach()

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
        list(FIND never_drawn ${name} undrawn)
        if(drawn_${value} EQUAL 0 AND undrawn EQUAL -1)
            string(APPEND problems "  ${name} (${value}) is constructed but never drawn\n")
        elseif(drawn_${value} GREATER 0 AND NOT undrawn EQUAL -1)
            string(APPEND problems "  ${name} (${value}) is drawn now: take it off the never-drawn list\n")
        endif()
        list(FIND never_updated ${name} unupdated)
        if(updated_${value} EQUAL 0 AND unupdated EQUAL -1)
            string(APPEND problems "  ${name} (${value}) is constructed but never updated\n")
        elseif(updated_${value} GREATER 0 AND NOT unupdated EQUAL -1)
            string(APPEND problems "  ${name} (${value}) is updated now: take it off the never-updated list\n")
        endif()
    elseif(listed EQUAL -1)
        string(APPEND problems "  ${name} (${value}) is not constructed and not named as not yet met\n")
    endif()
endforeach()

# The game's object classes: each class declared in the game's folders with a base, kept when the chain of its
# first bases reaches GameObject.
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(sources "")
foreach(dir creatures hero mechanisms effects frontend game engine)
    file(GLOB_RECURSE found ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
    list(APPEND sources ${found})
endforeach()
set(declared "")
set(class_regex "^ *class ([A-Z][A-Za-z0-9_]*)( final)? *: *(public |protected |private )?([A-Za-z0-9_:]+)")
foreach(source IN LISTS sources)
    file(STRINGS ${source} class_lines REGEX "${class_regex}")
    foreach(line IN LISTS class_lines)
        string(REGEX MATCH "${class_regex}" _ "${line}")
        set(name ${CMAKE_MATCH_1})
        string(REGEX REPLACE "^.*::" "" base "${CMAKE_MATCH_4}")
        if(NOT DEFINED base_of_${name})
            set(base_of_${name} ${base})
            list(APPEND declared ${name})
        endif()
    endforeach()
endforeach()
set(classes "")
foreach(name IN LISTS declared)
    set(at ${name})
    foreach(step RANGE 32)
        if(NOT DEFINED base_of_${at})
            break()
        endif()
        set(at ${base_of_${at}})
        if(at STREQUAL "GameObject")
            list(APPEND classes ${name})
            break()
        endif()
    endforeach()
endforeach()
foreach(name IN LISTS classes_not_met)
    list(FIND classes ${name} known)
    if(known EQUAL -1)
        string(APPEND problems "  ${name} is named as a class not met but is no class of the game's objects\n")
    endif()
endforeach()
set(classes_met 0)
foreach(name IN LISTS classes)
    list(FIND classes_not_met ${name} listed)
    if(DEFINED class_made_${name})
        math(EXPR classes_met "${classes_met} + 1")
        if(NOT listed EQUAL -1)
            string(APPEND problems "  class ${name} is met now: take it off classes_not_met\n")
        endif()
    elseif(listed EQUAL -1)
        string(APPEND problems "  class ${name} is not constructed and not named in classes_not_met\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "RunPlaythroughCensus:\n${problems}")
endif()
list(LENGTH met met_count)
list(LENGTH all_types all_count)
list(LENGTH classes class_count)
message(STATUS "RunPlaythroughCensus: ${met_count} of ${all_count} types met: ${met}")
message(STATUS "RunPlaythroughCensus: ${classes_met} of ${class_count} classes met")

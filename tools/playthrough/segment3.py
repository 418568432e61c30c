#!/usr/bin/env python3
"""Writes the key script of the route's last part (tests/app/digest_playthrough_3.input): from the title, which
loads the second segment's save (tests/app/playthrough-2.sav, the hero at the door into the Zubble's pit, the works,
level 2, path 4), to the ending, the depot and its gate back into the mines, by playing it.

    tools/playthrough/segment3.py build/release/kiv2 <sample data directory> [output]

Record the second segment's digest and save first (KIV_UPDATE_GOLDEN=1 ctest -R digest_playthrough_2); then set
KIV_PLAYTHROUGH_3_FRAMES in CMakeLists.txt to the frames it prints and record its digest.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import author  # noqa: E402
from author import walk, objects_of, climb  # noqa: E402

# The second segment's save: by the door back in the pit's camera 1, where the executives' office's door puts him.
LOAD = os.path.join(author.SOURCE, 'tests/app/playthrough-2.sav')

SHOTS = os.environ.get('SEGMENT3_SHOTS')


def shot(A, name):
    # With SEGMENT3_SHOTS=dir, the picture the player sees here (dir/name.bmp), to look at while writing a step.
    if not SHOTS:
        return
    script = os.path.join(A.work, 'shot.input')
    with open(script, 'w') as f:
        f.write(A.script())
    env = dict(os.environ, KIV_HOST='headless', KIV_FRAMES=str(A.t), KIV_INPUT=script,
               KIV_SHOT=os.path.join(os.path.abspath(SHOTS), name + '.bmp'))
    env.pop('KIV_DIGEST', None)
    env.pop('KIV_GOTO', None)
    A.fresh_saves()
    subprocess.run([A.program], cwd=A.data, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def load(A):
    # left alone on the main menu, the game plays an attract demo; a key brings the menu back, where LADEN loads
    A.t = 0
    A.until(lambda r: r['level'] == 0 and r['cam'] == 1, 1500, 'main menu')
    A.until(lambda r: r['level'] != 0 and has(r, 98), 2200, 'an attract demo')
    A.wait(150)
    shot(A, 'attract')
    A.tap('ENTER', 4)
    # back from a demo the menu plays the next one after ten idle seconds: LADEN before then, once its buttons
    # take keys again
    A.until(lambda r: r['level'] == 0 and r['cam'] == 1, 600, 'main menu again')
    A.wait(200)
    author.load_game(A, lambda r: r['level'] == 2 and r['path'] == 4, "Zubble's pit", at_menu=True)


def step_pit(A):
    # the Zubble's pit: Up onto the walkway's left end, along it over the waiting Zubble, down at its end and on
    # to the door at the end of camera 3
    A.until(lambda r: r['hero'] and r['motion'] == 0, 300, 'pit')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 295, 'walkway end')
    climb(A, 120, 'on the walkway')
    shot(A, 'pit_walkway')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 560, 300, 'over the Zubble')
    shot(A, 'pit_zubble')
    A.up('RIGHT')
    walk(A, 'RIGHT', lambda r: r['x'] >= 880, 'walkway right end')
    shot(A, 'pit_down')
    walk(A, 'RIGHT', lambda r: r['x'] >= 1045, 'door')
    shot(A, 'pit_door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 5 and r['hero'] and r['motion'] == 0, 400, 'cave of stones')
    shot(A, 'stones')


def has(r, kind):
    # whether an object of the type is there (objects without a place are listed by their type alone)
    return any(o.split('@')[0] == str(kind) for o in r['objects'].split())


def rock_at(r, x):
    # the height of the falling rock above x (None while none is there)
    ys = [y for rx, y in objects_of(r, 48) if rx == x]
    return ys[0] if ys else None


def step_stones(A):
    # the cave of stones: slap (5) the beacon's trap, then the power trap; in camera 2 stop where the rocks start
    # to fall, and run past them once they have come down
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 72, 'beacon trap')
    A.wait(5)
    A.tap('5', 3)
    A.until(lambda r: has(r, 60), 100, 'beacon out')
    shot(A, 'stones_beacon')
    A.until(lambda r: not has(r, 60) and r['motion'] == 0, 400, 'beacon at the gate')
    walk(A, 'RIGHT', lambda r: r['x'] >= 177, 'power trap')
    A.wait(5)
    A.tap('5', 3)
    A.until(lambda r: r['motion'] == 71, 100, 'knocked back')
    A.until(lambda r: r['motion'] == 0, 100, 'up again')
    A.until(lambda r: not has(r, 104) and not has(r, 134), 400, 'power given')
    A.wait(10)
    # a chant spends the power: he fades out of sight
    A.down('0')
    A.until(lambda r: has(r, 75), 200, 'invisible')
    A.up('0')
    A.wait(30)
    shot(A, 'stones_power')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 396, 300, 'rock hall')
    A.up('RIGHT')
    A.until(lambda r: r['motion'] == 0, 100, 'stopped')
    shot(A, 'stones_rocks')
    A.until(lambda r: (rock_at(r, 500) or 0) >= 80, 300, 'first rock down')
    A.wait(6)
    A.down('SHIFT')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 760, 300, 'past the rocks')
    shot(A, 'stones_past')
    # camera 3: on down the slope, running before the boulder the zone past it lets go, off the ledge; back under
    # it while the boulder flies over and smashes on the far wall; then the door at the end of the lower floor
    A.until(lambda r: r['x'] >= 880, 300, 'boulder let go')
    shot(A, 'stones_boulder')
    A.until(lambda r: r['y'] >= 232 and r['x'] >= 965, 300, 'off the ledge')
    A.up('RIGHT')
    A.down('LEFT')
    A.until(lambda r: r['x'] <= 850, 200, 'under the ledge')
    A.up('LEFT')
    A.up('SHIFT')
    A.until(lambda r: r['motion'] == 0, 100, 'stopped')
    shot(A, 'stones_under')
    A.until(lambda r: not objects_of(r, 107), 300, 'boulder smashed')
    walk(A, 'RIGHT', lambda r: r['x'] >= 1045, 'door')
    shot(A, 'stones_door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 6 and r['hero'] and r['motion'] == 0, 400, 'guard room')
    shot(A, 'guard_room')


def step_guard_room(A):
    # the guard room: chant the executive over; "ihr alle" (6) and "komm` her" (2) bring both guards after it;
    # walk it right to the end of camera 2 and "mach' sie platt!" (5): they fire at it and it bursts
    A.wait(20)
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 100, 'chanting')
    A.wait(110)
    A.up('0')
    A.wait(60)
    shot(A, 'guard_room_taken')
    A.tap('6', 3)
    A.wait(60)
    A.tap('2', 3)
    A.wait(40)
    A.down('RIGHT')
    A.until(lambda r: any(x >= 700 for x, _ in objects_of(r, 67)), 600, 'executive at the end')
    A.up('RIGHT')
    A.wait(80)
    shot(A, 'guard_room_end')
    A.tap('5', 3)
    A.wait(100)
    shot(A, 'guard_room_fired')
    # the chant held again bursts it, and he is himself again by the door
    A.down('0')
    A.until(lambda r: not objects_of(r, 67), 200, 'burst')
    A.up('0')
    A.until(lambda r: r['motion'] == 0, 300, 'himself again')
    shot(A, 'guard_room_after')


def step_guard_room_door(A):
    # the guard left goes back to its beat; sneak (Alt) right past it to the door at the end of camera 2
    A.until(lambda r: r['motion'] == 0, 300, 'himself again')
    A.wait(20)
    A.down('ALT')
    A.down('RIGHT')
    A.until(lambda r: r['cam'] == 2 and r['x'] >= 655, 600, 'by the door')
    A.up('RIGHT')
    A.up('ALT')
    A.until(lambda r: r['motion'] == 0, 100, 'stopped')
    shot(A, 'guard_room_door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 6 and r['cam'] == 4 and r['hero'] and r['motion'] == 0, 400, 'drill hall')
    shot(A, 'drill_hall')


def step_drill_hall(A):
    # the drill hall: from the door's dark recess sneak (Alt) after the guard on its beat and past it while it beats
    # the worker; walk on behind the crates of camera 5 and run (Shift) out of the gallery guard's sight; sneak up
    # behind the guard watching the far door, chant it over and burst it; the door to the depot's workers' hall
    A.until(lambda r: any(x >= 180 for x, _ in objects_of(r, 125)), 300, 'the beat begins')
    A.down('ALT')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 392, 300, 'past the beating')
    shot(A, 'drill_hall_beating')
    A.up('ALT')
    A.until(lambda r: r['x'] >= 450, 100, 'crates')
    A.up('RIGHT')
    A.until(lambda r: r['motion'] == 0, 100, 'behind the crates')
    shot(A, 'drill_hall_crates')
    A.wait(40)
    A.down('SHIFT')
    A.down('RIGHT')
    A.until(lambda r: r['cam'] == 6, 200, 'camera 6')
    A.up('SHIFT')
    A.down('ALT')
    A.until(lambda r: r['x'] >= 940, 300, 'behind the guard')
    A.up('RIGHT')
    A.up('ALT')
    A.until(lambda r: r['motion'] == 0, 100, 'stopped')
    shot(A, 'drill_hall_door_guard')
    A.wait(30)
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 100, 'chanting')
    A.wait(110)
    A.up('0')
    A.wait(60)
    A.down('0')
    A.until(lambda r: not any(x > 900 for x, _ in objects_of(r, 125)), 300, 'burst')
    A.up('0')
    A.until(lambda r: r['motion'] == 0, 300, 'himself again')
    walk(A, 'RIGHT', lambda r: r['x'] >= 1060, 'door')
    shot(A, 'drill_hall_door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['level'] == 5 and r['path'] == 2 and r['hero'] and r['motion'] == 0, 400, "workers' hall")
    shot(A, 'workers_hall')


def step_workers_hall(A):
    # the workers' hall: greet (1) each worker on the way, then the door at the end of camera 3
    r = A.until(lambda r: r['motion'] == 0, 100, 'standing')
    workers = sorted(x for x, _ in objects_of(r, 110))
    A.wait(10)
    for n, wx in enumerate(workers):
        walk(A, 'RIGHT', lambda r, wx=wx: r['x'] >= wx - 60, 'worker %d' % (n + 1))
        A.wait(5)
        A.tap('1', 3)
        A.wait(45)
        if n == 0:
            shot(A, 'workers_greet')
    walk(A, 'RIGHT', lambda r: r['cam'] == 3 and r['x'] >= 1062, 'door')
    shot(A, 'workers_door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 3 and r['hero'] and r['motion'] == 0, 400, 'store yard')


def step_yard(A):
    # the store yard: Up at the store door takes him to its far end; the lever (Ctrl); Up at the spotlit stone
    # shows the yard's other cameras, each until Enter; back to the door between the lever and the stone
    A.until(lambda r: r['level'] == 5 and r['path'] == 3 and r['hero'] and r['motion'] == 0, 400, 'store yard')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 280, 'store door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['x'] >= 800 and r['motion'] == 0, 400, 'far end')
    shot(A, 'yard_far')
    walk(A, 'RIGHT', lambda r: r['x'] >= 915, 'lever')
    A.wait(5)
    A.tap('CTRL', 3)
    A.until(lambda r: r['motion'] == 99, 60, 'pull')
    A.until(lambda r: r['motion'] == 0, 100, 'pulled')
    walk(A, 'RIGHT', lambda r: r['x'] >= 1040, 'stone')
    A.wait(5)
    A.tap('UP', 3)
    A.wait(90)
    shot(A, 'yard_stone')
    for _ in range(3):
        A.tap('ENTER', 3)
        A.wait(60)
    A.until(lambda r: r['path'] == 3 and r['motion'] == 0, 600, 'back from the stone')
    shot(A, 'yard_back')
    walk(A, 'LEFT', lambda r: r['x'] <= 1015, 'bone vale door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['level'] == 8 and r['hero'] and r['motion'] == 0, 400, 'bone vale')


def step_bone_vale(A):
    # the bone vale: walk into the bone bag, which tosses out a bone; crouch (Down) where it comes to rest to take
    # it; the lever (Ctrl) opens the way on and starts the count down over it: out through the door (Up) in time
    A.until(lambda r: r['level'] == 8 and r['hero'] and r['motion'] == 0, 400, 'bone vale')
    A.wait(20)
    shot(A, 'vale')
    walk(A, 'RIGHT', lambda r: has(r, 11), 'the bag tosses a bone')
    A.wait(5)
    A.until(lambda r: r['motion'] == 0, 60, 'standing')
    shot(A, 'vale_bone')
    A.wait(80)
    r = A.until(lambda r: has(r, 11), 10, 'the bone at rest')
    bones = [x for x, _ in objects_of(r, 11)]
    assert bones, 'no bone in the vale'
    # a walk from standing goes two steps at least: onto the bone, or a step short of it, crouched, reach (Ctrl)
    r = A.until(lambda r: r['motion'] == 0, 60, 'standing')
    if bones[0] - r['x'] >= 38:
        walk(A, 'RIGHT', lambda r: r['x'] >= bones[0] - 50, 'at the bone')
    A.wait(5)
    A.tap('DOWN', 4)
    A.wait(20)
    if abs(A.until(lambda r: True, 5, 'crouched')['x'] - bones[0]) > 12:
        A.tap('CTRL', 3)
    A.until(lambda r: not has(r, 11), 120, 'took the bone')
    A.wait(30)
    A.tap('UP', 3)
    A.until(lambda r: r['motion'] == 0, 100, 'up again')
    # on to a step before the lever, facing it: Ctrl pulls it, and the way on opens with a fanfare
    walk(A, 'RIGHT', lambda r: r['x'] >= 960, 'before the lever')
    A.wait(5)
    A.tap('CTRL', 3)
    A.until(lambda r: r['motion'] == 99, 60, 'pull')
    A.until(lambda r: r['motion'] == 0, 100, 'pulled')
    A.wait(40)
    shot(A, 'vale_countdown')
    walk(A, 'RIGHT', lambda r: r['x'] >= 1017, 'way on')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['level'] == 10 and r['hero'] and r['motion'] == 0, 400, "brewery's end")


def step_brewery(A):
    # the brewery's end: the last wheel (Up held) calls the birds of the next camera; chant them into a portal and
    # jump in walking right: the ending screen
    A.until(lambda r: r['level'] == 10 and r['hero'] and r['motion'] == 0, 400, "brewery's end")
    A.wait(20)
    walk(A, 'RIGHT', lambda r: r['x'] >= 160, 'wheel')
    A.wait(20)
    A.down('UP')
    A.until(lambda r: r['motion'] == 127, 60, 'turning')
    shot(A, 'brewery_wheel')
    # a second and a half of turning; the green light over the wheel shows it has called the birds
    A.wait(75)
    shot(A, 'brewery_light')
    A.up('UP')
    A.until(lambda r: r['motion'] == 0, 100, 'let go')
    walk(A, 'RIGHT', lambda r: r['cam'] == 2 and r['x'] >= 400, 'portal camera')
    A.wait(30)
    shot(A, 'brewery_birds')
    A.down('0')
    A.wait(75)
    A.up('0')
    A.wait(15)
    shot(A, 'brewery_portal')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 600, 200, 'jump point')
    A.tap('SPACE', 3)
    A.up('RIGHT')
    A.until(lambda r: r['level'] == 10 and r['cam'] == 16, 400, 'ending screen')
    A.wait(120)
    shot(A, 'ending')


def step_ending(A):
    # Enter: the hero, made anew, in the depot; its gate (Up) back into the mines
    A.tap('ENTER', 3)
    A.until(lambda r: r['level'] == 5 and r['hero'] and r['motion'] == 0, 400, 'depot')
    A.wait(30)
    shot(A, 'depot')
    walk(A, 'RIGHT', lambda r: r['x'] >= 255, 'gate')
    A.wait(20)
    A.tap('UP', 3)
    A.until(lambda r: r['level'] == 1 and r['hero'] and r['motion'] == 0 and r['y'] == 1500, 600, 'mines')
    A.wait(60)
    shot(A, 'mines')


STEPS = [load, step_pit, step_stones, step_guard_room, step_guard_room_door, step_drill_hall, step_workers_hall,
         step_yard, step_bone_vale, step_brewery, step_ending]

HEADER = '''# The route's last part (times are shown frames; written by tools/playthrough/segment3.py). From the title,
# the main menu left alone plays an attract demo until a key; then LADEN on the main menu loads the second
# segment's save, playthrough-2: the Zubble's pit, at its door from the executives' office. The hero climbs
# onto the walkway over the Zubble and takes the door at the end of the pit; in the cave of stones he slaps the
# beacon's trap and the power trap, turns invisible with a chant, runs under the rocks as they have come down, runs down the slope before the boulder and
# hides under the ledge till it has smashed. In the guard room he chants the executive over, has both guards
# follow it to the end of camera 2, has them fire and bursts it, and sneaks past the guard left to the door down
# into the drill hall. There he sneaks after the beat's guard, past it while it beats the worker, waits behind the
# crates, runs out of the gallery guard's sight, chants the guard at the far door over and bursts it, and takes
# that door to the workers' hall, where he greets its workers and takes the door at its end into the store yard:
# the store door, the lever that opens the door to the bone vale, the spotlit stone and its cameras, that door,
# which shuts behind him. There the bone bag tosses him a bone, which he takes, and the lever opens the way on with
# a fanfare and starts the vale's count down; out in time, at the brewery's end, whose door shuts behind him, he
# turns the last wheel till its light shows, chants the birds into a portal and jumps in: the ending screen;
# Enter, the depot, and its gate back into the mines.
'''


def main():
    if SHOTS:
        # a step that fails leaves its script so far and the picture of its last frame to look at
        until = author.Author.until

        def until_or_show(A, cond, limit=600, what=''):
            try:
                return until(A, cond, limit, what)
            except SystemExit:
                with open(os.path.join(SHOTS, 'failed.input'), 'w') as f:
                    f.write(A.script())
                A.t += limit
                shot(A, 'failed')
                raise
        author.Author.until = until_or_show
    progress = os.environ.get('SEGMENT3_PROGRESS')
    steps = STEPS
    if progress:
        # with SEGMENT3_PROGRESS=file, the script so far is written there after each step that gets through, with
        # the marks of the steps played, for AUTHOR_FROM_STEP (AUTHOR_SCRIPT=file) to go on from after a stop (a run
        # that itself went on from a step leaves out the marks before it)
        marks = {}

        def kept(i, step):
            def run(A):
                marks[len(A.events)] = i
                step(A)
                with open(progress, 'w') as f:
                    f.write(HEADER)
                    for n, (frame, event) in enumerate(A.events):
                        if n in marks:
                            f.write('# step %d (%s)\n' % (marks[n], STEPS[marks[n]].__name__))
                        f.write('f%d %s\n' % (A.frame_of(n, frame), event))
                    f.write('# step %d (%s)\n' % (i + 1, 'next'))
            run.__name__ = step.__name__
            return run
        steps = [kept(i, s) for i, s in enumerate(STEPS)]
    author.author(steps, os.path.join(author.SOURCE, 'tests/app/digest_playthrough_3.input'), HEADER, load=LOAD)


if __name__ == '__main__':
    main()

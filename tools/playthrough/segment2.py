#!/usr/bin/env python3
"""Writes the second segment of the play-through (tests/app/digest_playthrough_2.input): from the title, which
loads the first segment's save (tests/app/playthrough-1.sav, the hero at the car run's arrival door), through the
car run, the power works and the works' first halls, to the door into the Zubble's pit (level 2 path 4), where it
saves the game for the third segment.

    tools/playthrough/segment2.py build/release/kiv2 <sample data directory> [output]

Record the first segment's digest and save first (KIV_UPDATE_GOLDEN=1 ctest -R 'digest_playthrough$'). Then set
KIV_PLAYTHROUGH_2_FRAMES in CMakeLists.txt to the frames it prints and record the digest and the save anew
(KIV_UPDATE_GOLDEN=1 ctest -R digest_playthrough_2).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import author  # noqa: E402
from author import walk, objects_of  # noqa: E402

# The first segment's save: the car run's camera 1, the hero standing at the door from the gas room.
LOAD = os.path.join(author.SOURCE, 'tests/app/playthrough-1.sav')
# The save this segment ends with, for the third.
SAVE = 'playthrough-2'


def load(A):
    author.load_game(A, lambda r: r['path'] == 11, 'car run')


def orb_zap(A):
    # by the door, a chant: the orb over the track hears it, charges and zaps him (a bolt, red sparks); it throws
    # him down unhurt
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 30, 'chant by the orb')
    A.until(lambda r: r['motion'] not in (0, 112), 60, 'zapped')
    A.up('0')
    A.until(lambda r: r['motion'] == 0, 200, 'up again')
    A.wait(10)


def car_run(A):
    # the car run: into the mine car, along the floor through the orb and up the wall onto the ledge, out of it
    A.until(lambda r: r['path'] == 11 and r['hero'] and r['motion'] == 0, 300, 'car run')
    A.wait(20)
    orb_zap(A)
    walk(A, 'RIGHT', lambda r: r['x'] >= 100, 'at the car')
    A.wait(5)
    A.tap('UP', 3)
    # in the car the digest has no hero: the car is the controlled one
    A.until(lambda r: not r['hero'], 100, 'driving')
    A.wait(5)
    A.down('RIGHT')
    A.until(lambda r: any(y <= 362 and x > 500 for x, y in objects_of(r, 89)), 300, 'on the ledge')
    A.until(lambda r: any(x >= 555 for x, y in objects_of(r, 89)), 200, 'track end')
    A.up('RIGHT')
    A.wait(30)
    A.tap('CTRL', 3)
    A.until(lambda r: r['hero'] and r['motion'] == 0 and abs(r['y'] - 360) <= 1, 200, 'out of the car')


def power_portal(A):
    # the portal past the track's end: a chant opens it and gives the destroyer's power, a chant again strikes the
    # mines past it; then on along the upper floor to the door at the end of camera 3
    A.wait(10)
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 30, 'chant')
    A.wait(120)
    A.up('0')
    # the portal's birds fly to him and give the power as it closes
    A.until(lambda r: r['motion'] == 0 and not objects_of(r, 74) and not objects_of(r, 35), 400, 'powered')
    A.wait(20)
    A.tap('0', 5)
    A.until(lambda r: not objects_of(r, 88), 400, 'mines struck')
    A.until(lambda r: r['hero'] and r['motion'] == 0, 300, 'himself again')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['cam'] == 3 and r['x'] >= 1075, 'door', 600)
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 12 and r['hero'] and r['motion'] == 0, 400, 'power works')


def brew_cloud(A):
    # the brew machine by the door: Up at it gives a brew, X lets its cloud out behind him; a chant takes the cloud
    # over, and held Right steers it into the live wall, which burns it up; he gets his body back where he stood
    walk(A, 'RIGHT', lambda r: r['x'] >= 75, 'brew machine')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['motion'] != 0, 30, 'at the button')
    A.until(lambda r: r['motion'] == 0, 150, 'a brew')
    A.wait(10)
    A.tap('X', 3)
    A.until(lambda r: objects_of(r, 45), 60, 'the cloud')
    A.wait(20)
    # the chant takes the cloud over about 125 frames in; the digest shows the hero chanting on either way
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 30, 'chant')
    A.wait(140)
    A.up('0')
    A.wait(10)
    A.down('RIGHT')
    A.until(lambda r: any(x >= 150 for x, _ in objects_of(r, 45)), 100, 'the cloud steered')
    A.until(lambda r: objects_of(r, 109), 300, 'burnt up in the wall')
    A.up('RIGHT')
    A.until(lambda r: r['hero'] and r['motion'] == 0, 200, 'himself again')


def wall_death(A):
    # on into the live wall: it kills him, his orb rises from where he fell, and he starts again by the door, the
    # power works' checkpoint
    A.down('RIGHT')
    A.until(lambda r: r['motion'] == 57, 200, 'struck by the wall')
    A.up('RIGHT')
    A.until(lambda r: objects_of(r, 62), 30, 'the rising orb')
    A.until(lambda r: r['hero'] and r['motion'] == 0 and r['x'] < 100, 300, 'by the door again')


def power_works(A):
    # the power works: the lever before the live wall, pulled from the grid line left of it, cuts the wall's power
    A.until(lambda r: r['path'] == 12 and r['hero'] and r['motion'] == 0, 400, 'power works')
    A.wait(10)
    brew_cloud(A)
    A.wait(10)
    wall_death(A)
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 215, 'lever')
    A.wait(5)
    A.tap('CTRL', 3)
    A.until(lambda r: r['motion'] == 99, 30, 'pull')
    A.until(lambda r: r['motion'] == 0, 100, 'pulled')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['cam'] == 2 and r['x'] >= 400, 'camera 2')
    # camera 2: wait on the goods lift till the drill has punched and gone back up, then run under it and stop on
    # the teleporter's pad, its lever ahead of him; the lever sends him to the pad of camera 3
    seen = {}

    def drill_back_up(r):
        d = objects_of(r, 30)
        y = d[0][1] if d else None
        if y is not None and y > 380:
            seen['down'] = True
        return seen.get('down') and y == 300
    A.until(drill_back_up, 300, 'drill back up')
    A.down('SHIFT')
    A.down('RIGHT')
    A.until(lambda r: r['x'] >= 600, 100, 'past the drill')
    A.up('SHIFT')
    A.until(lambda r: r['x'] >= 660, 100, 'walking')
    A.up('RIGHT')
    A.until(lambda r: r['motion'] == 0, 100, 'on the pad')
    A.wait(5)
    A.tap('CTRL', 3)
    A.until(lambda r: r['cam'] == 3 and r['hero'] and r['motion'] == 0, 300, 'camera 3')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 915, 'door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['level'] == 2 and r['hero'] and r['motion'] == 0, 600, 'the works')



def gate_hall(A):
    # the works' gate hall: the lever, pulled from the grid line left of it, lifts the vault gate in front of the
    # door right of the hearth
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x'] >= 90, 'lever')
    A.wait(5)
    A.tap('CTRL', 3)
    A.until(lambda r: r['motion'] == 99, 30, 'pull')
    A.until(lambda r: r['motion'] == 0, 100, 'pulled')
    A.wait(30)
    walk(A, 'RIGHT', lambda r: r['x'] >= 290, 'door')
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 1 and r['hero'] and r['motion'] == 0, 400, "crawlers' hall")



def crawlers_hall(A):
    # the crawlers' hall: chant the crawler over, crawl it right into camera 2 under the wall button and press it
    # (Up): the sleeper wakes; on to the locker by the far wall and Up: a guard comes out, and the keys walk it; held
    # 0 bursts it. Back with the hero, on to the door before the locker.
    def crawler_at(lo):
        return lambda r: any(x >= lo for x, _ in objects_of(r, 26)[:1])
    A.wait(10)
    A.down('0')
    A.wait(120)
    A.up('0')
    A.wait(20)
    A.down('RIGHT')
    A.until(lambda r: r['cam'] == 2 and crawler_at(440)(r), 300, 'crawler at the button')
    A.up('RIGHT')
    A.wait(20)
    A.tap('UP', 3)
    A.until(lambda r: len(objects_of(r, 16)) == 1, 10, 'button')
    A.wait(40)
    A.down('RIGHT')
    A.until(crawler_at(690), 300, 'crawler at the locker')
    A.up('RIGHT')
    A.wait(20)
    A.tap('UP', 3)
    A.until(lambda r: objects_of(r, 125), 100, 'a guard out of the locker')
    A.wait(60)
    A.down('LEFT')
    A.wait(40)
    A.up('LEFT')
    A.wait(20)
    A.down('0')
    A.until(lambda r: not objects_of(r, 125), 300, 'guard burst')
    A.up('0')
    A.until(lambda r: r['cam'] == 1 and r['motion'] == 0, 300, 'back with the hero')
    A.wait(20)
    walk(A, 'RIGHT', lambda r: r['cam'] == 2 and r['x'] >= 615, 'door', 600)
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 2 and r['hero'] and r['motion'] == 0, 400, "flyers' hall")



def flyers_hall(A):
    # the flyers' hall: chant the flying guard over before it sets off, fly it right into camera 2 and burst it there
    # (0 held again); back with the hero, walk to the door at the end of camera 2
    A.until(lambda r: r['path'] == 2 and r['motion'] == 0, 100, 'standing')
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 30, 'chant')
    A.wait(110)
    A.up('0')
    A.wait(40)
    A.down('RIGHT')
    A.until(lambda r: r['cam'] == 2 and any(x >= 520 for x, _ in objects_of(r, 54)), 300, 'flown right')
    A.up('RIGHT')
    A.wait(10)
    A.down('0')
    A.until(lambda r: r['cam'] == 1 and r['hero'], 200, 'burst')
    A.up('0')
    A.until(lambda r: r['motion'] == 0, 100, 'back with the hero')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['cam'] == 2 and r['x'] >= 665, 'door', 600)
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 3 and r['hero'] and r['motion'] == 0, 400, "executives' office")



def executives_office(A):
    # the executives' office: the pacer shouts for help and the second one bursts out of the wall; chant one over,
    # walk it right to the secret door of camera 2, say "hey!" (1) and "mach schon!" (4): the lock bar drops; 0 held
    # again bursts it, and the hero walks past where the bar was to the door at the end of camera 2
    A.until(lambda r: r['path'] == 3 and r['motion'] == 0, 100, 'standing')
    A.until(lambda r: len(objects_of(r, 67)) == 2, 300, 'the second executive')
    A.wait(30)
    A.down('0')
    A.until(lambda r: r['motion'] == 112, 30, 'chant')
    A.wait(120)
    A.up('0')
    A.wait(40)
    A.down('RIGHT')
    A.until(lambda r: r['cam'] == 2 and any(x > 500 for x, _ in objects_of(r, 67)), 1200, 'at the secret door')
    A.up('RIGHT')
    A.wait(90)
    A.tap('1', 3)
    # the door answers half a second later and listens a second for the next word
    A.wait(55)
    A.tap('4', 3)
    A.until(lambda r: r['cam'] == 2 and not objects_of(r, 34), 200, 'the lock bar dropped')
    A.wait(30)
    A.down('0')
    A.wait(45)
    A.up('0')
    A.until(lambda r: r['cam'] == 1 and r['hero'] and r['motion'] == 0, 300, 'back with the hero')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['cam'] == 2 and r['x'] >= 670, 'door', 600)
    A.wait(5)
    A.tap('UP', 3)
    A.until(lambda r: r['path'] == 4 and r['hero'] and r['motion'] == 0, 400, "Zubble's pit")
    A.wait(30)


def save(A):
    # The game's frame count stands still while the pause menu is open, so the menu's keys take the Esc's frame
    # and the host's spacing after it (timed from the count, they would all fall on the Esc's frame).
    n0 = len(A.events)
    author.save_game(A, SAVE)
    g0 = A.frame_of(n0, A.events[n0][0])
    for n in range(n0, len(A.events)):
        A.given[n] = g0 + A.events[n][0] - A.events[n0][0]


STEPS = [load, car_run, power_portal, power_works, gate_hall, crawlers_hall, flyers_hall, executives_office, save]

HEADER = '''# The sample game's route, its second segment (written by tools/playthrough/segment2.py; times are shown frames).
# From the title, LADEN on the main menu loads the first segment's save, playthrough-1: the car run's camera 1,
# where the gas room's door puts the hero.
# He chants by the door and the orb zaps him; he climbs into the mine car, drives it through the orb and up the wall
# onto the ledge and gets out; the portal past the track's end gives him the destroyer's power at a chant, and a chant
# again strikes the mines; on to the door at the end of the upper floor. In the power works he takes a brew at the
# machine, lets its cloud out (X), chants it over and steers it into the live wall, which burns it up; he walks into
# the wall himself, dies, his orb rises and he starts again by the door; the lever cuts the live wall; he waits on the
# goods lift till the drill has punched, runs under it onto the teleporter's pad and pulls its lever, and takes the
# door of camera 3 into the works. In the gate hall the lever lifts the vault gate in front of the door right of the
# hearth. In the crawlers' hall he chants the crawler over, crawls it under the wall button (Up) and on into the
# locker (Up), walks the guard that comes out and bursts it, then walks to the door before the locker. In the flyers'
# hall he chants the flying guard over before it sets off, flies it into camera 2 and bursts it, and walks to the door
# at its end. In the executives' office he chants an executive over, walks it to the secret door, says "hey!" and
# "mach schon!", bursts it once the lock bar has dropped, and takes the door at the end of camera 2 into the Zubble's
# pit, where he saves the game from the pause menu as playthrough-2 for the third segment.
'''


def main():
    # SEGMENT_DEBUG=file keeps the script so far there when a wait fails, to replay it
    debug = os.environ.get('SEGMENT_DEBUG')
    if debug:
        until = author.Author.until

        def kept(self, *args, **kw):
            with open(debug, 'w') as f:
                f.write(self.script())
            return until(self, *args, **kw)
        author.Author.until = kept
    author.author(STEPS, os.path.join(author.SOURCE, 'tests/app/digest_playthrough_2.input'), HEADER, load=LOAD)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Writes the play-through's key script (tests/app/digest_playthrough.input) by playing the sample game.

Each step holds and lets go of keys and waits until the game shows what the step needs (a place, the hero's
position or motion), read from a digest written every frame; the script so far is replayed from the title for
every wait, so the times it writes are those of the program that wrote them. Run it again, then re-record the
digest (KIV_UPDATE_GOLDEN=1 ctest -R digest_playthrough), when a change to the game or the sample world moves
the route's timing.

    tools/playthrough/author.py build/release/kiv2 <sample data directory> [output]
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
ROW = re.compile(r'frame (\d+) shown (\d+) place (\d+)/(\d+)/(\d+) camera (\S+) objects (.*?)'
                 r'(?: hero (-?\d+),(-?\d+) motion (\d+) frame (\d+))? vram')


def parse(path):
    rows = []
    with open(path) as f:
        for line in f:
            m = ROW.match(line)
            if not m:
                continue
            g = m.groups()
            rows.append(dict(shown=int(g[1]), level=int(g[2]), path=int(g[3]), cam=int(g[4]), objects=g[6],
                             hero=g[7] is not None, x=int(g[7] or 0), y=int(g[8] or 0), motion=int(g[9] or -1)))
    return rows


class Author:
    """Key events at shown frames of the host; `t` is the frame the next event goes to. The script written counts
    the game's own frames (the digest's "shown"), which the movies' frames are not."""

    def __init__(self, program, data, work, goto=None, load=None):
        # goto: a KIV_GOTO place for a script that starts there instead of at the title; load: the save file that
        # the script loads at the title (the game finds it in its own directory, as a player's saves)
        self.program, self.work, self.goto, self.load = program, work, goto, load
        # The game plays in a copy of the sample data, which takes the saves it writes.
        self.data = os.path.join(work, 'data')
        shutil.copytree(data, self.data)
        self.events = []
        self.t = 0
        self.known = {0: 0}  # host frame -> host frames minus the game's own frame count there
        self.given = {}  # event index -> its game frame, for the events taken from an earlier script

    def fresh_saves(self):
        # Each run finds only the save it loads, as the digest test's fresh copy of the data does.
        for old in glob.glob(os.path.join(self.data, '*.sav')):
            os.remove(old)
        if self.load:
            shutil.copy(self.load, self.data)

    def frame_of(self, n, t):
        # The game's frame count at host frame t, which the script's times count (the digest's "shown"): the
        # offset between the two only grows, so between two known points that agree it is theirs.
        if n in self.given:
            return self.given[n]
        below = max(k for k in self.known if k <= t)
        above = [k for k in self.known if k > t]
        if above and self.known[min(above)] == self.known[below]:
            return t - self.known[below]
        return t - self.offset(t)

    def script(self, before=None):
        # The events before host frame `before`: those later cannot change a run that ends there.
        return ''.join('f%d %s\n' % (self.frame_of(n, f), e) for n, (f, e) in enumerate(self.events)
                       if before is None or f < before)

    def run(self, frames):
        script = os.path.join(self.work, 'script.input')
        digest = os.path.join(self.work, 'digest.txt')
        with open(script, 'w') as f:
            f.write(self.script(before=frames))
        env = dict(os.environ, KIV_HOST='headless', KIV_FRAMES=str(frames), KIV_DIGEST=digest,
                   KIV_DIGEST_EVERY='1', KIV_INPUT=script)
        env.pop('KIV_GOTO', None)
        if self.goto:
            env['KIV_GOTO'] = self.goto
        self.fresh_saves()
        subprocess.run([self.program], cwd=self.data, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return parse(digest)

    def offset(self, t):
        # Movies and loads show frames the game does not count, so the two counts drift apart along the route.
        if t not in self.known:
            rows = self.run(t)
            self.known[t] = t - rows[-1]['shown']
        return self.known[t]

    def down(self, key):
        self.events.append((self.t, 'down ' + key))

    def up(self, key):
        self.events.append((self.t, 'up ' + key))

    def wait(self, frames):
        self.t += frames

    def tap(self, key, frames=3):
        self.down(key)
        self.t += frames
        self.up(key)

    def until(self, cond, limit=600, what=''):
        off = self.known[max(self.known)] if self.known else self.offset(self.t)
        end = self.t + limit
        rows = self.run(end)
        # When the run's end has the offset of the last known point, no movie or load came between (the offset only
        # grows), so the frame a row shows needs no run of its own.
        still = bool(rows) and max(self.known) <= self.t and end - rows[-1]['shown'] == off
        for r in rows:
            if r['shown'] > self.t - off and cond(r):
                t = r['shown'] + off
                if still:
                    self.known[t] = off
                for _ in range(4):
                    t2 = r['shown'] + self.offset(t)
                    if t2 == t:
                        break
                    t = t2
                self.t = max(t, self.t)
                print('  %-28s frame %6d  place %d/%d/%d  hero %d,%d' % (what, self.t, r['level'], r['path'], r['cam'],
                                                                       r['x'], r['y']), flush=True)
                return r
        raise SystemExit('the game never showed "%s" (from frame %d on)' % (what, self.t))


def objects_of(r, kind):
    # The places of the objects of one type in a digest row ("125@289,459"), as (x, y) pairs.
    return [tuple(int(v) for v in o.split('@')[1].split(',')) for o in r['objects'].split()
            if o.startswith('%d@' % kind)]


def walk(A, key, cond, what, limit=400):
    A.down(key)
    A.until(cond, limit, what)
    A.up(key)
    return A.until(lambda r: r['motion'] == 0, 100, what + ' idle')


def climb(A, y, what, limit=300, short=False):
    # Up jumps and grabs the ledge above; Up again climbs onto it. A short ledge is climbed at once.
    A.tap('UP', 4)
    if not short:
        A.until(lambda r: r['motion'] == 67, limit, what + ' hang')
        A.wait(3)
        A.tap('UP', 4)
    return A.until(lambda r: r['motion'] == 0 and r['y'] == y, limit, what)


def save_game(A, name):
    # The pause menu (Esc), its fifth item "speichern" (the world as it is now goes into the block); the name typed
    # over the camera's name the page offers, Enter writes name.sav into the game's directory and closes the menu.
    A.tap('ESC', 3)
    A.wait(30)
    for _ in range(4):
        A.tap('DOWN', 3)
        A.wait(12)
    A.tap('ENTER', 3)
    A.wait(30)
    for _ in range(8):
        A.events.append((A.t, 'press BACKSPACE'))
        A.wait(4)
    # the page takes one typed character a frame, as a player types them
    for c in name:
        A.events.append((A.t, 'type ' + c))
        A.wait(4)
    A.wait(20)
    A.events.append((A.t, 'press ENTER'))
    A.wait(40)


def load_game(A, arrived, what, at_menu=False):
    # From the title (or, at_menu, on the main menu already shown): the main menu's LADEN, the third button of its
    # left column (Down twice), whose list holds the one save in the game's directory; Enter loads it.
    if not at_menu:
        A.t = 0
        A.until(lambda r: r['level'] == 0 and r['cam'] == 1, 1500, 'main menu')
        A.wait(420)
    for _ in range(2):
        A.tap('DOWN', 4)
        A.wait(13)
    A.wait(13)
    A.tap('ENTER', 4)
    A.until(lambda r: r['level'] == 0 and r['cam'] == 4, 300, 'load page')
    A.wait(60)
    A.tap('ENTER', 4)
    return A.until(lambda r: r['level'] != 0 and r['hero'] and r['motion'] == 0 and arrived(r), 1500, what)


def step0(A):
    # the title, the main menu's introduction, the begin page, New Game; then the rescue road, timed from the hero's
    # first stand on the tunnel's floor
    A.t = 0
    r=A.until(lambda r: r['level']==0 and r['cam']==1, 1500, 'main menu')
    A.wait(420)
    A.tap('ENTER',4)
    r=A.until(lambda r: r['cam']==12, 300, 'begin page')
    A.wait(60)
    A.tap('DOWN',4)
    A.wait(26)
    A.tap('ENTER',4)
    r=A.until(lambda r: r['level']==1 and r['hero'] and r['y']==1500 and r['motion']==0, 1500, 'standing in the mines')
    shift = A.t - 79
    for l in open(os.path.join(SOURCE, 'tests/app/digest_rescue_run.input')).read().splitlines():
        m=re.match(r'f(\d+) (.*)',l)
        if m: A.events.append((int(m.group(1))+shift, m.group(2)))
    A.t = 1530 + shift
    A.offset(A.t)

def step1(A):
    # over the tunnel's gap, the story stone
    A.down('RIGHT'); A.down('SHIFT')
    r=A.until(lambda r: r['x']>=1470, 300, 'near gap')
    A.tap('SPACE',4)
    A.up('SHIFT'); A.up('RIGHT')
    r=A.until(lambda r: r['motion'] in (67,0), 200, 'hang or land')
    if r['motion']==67:
        A.wait(5); A.tap('UP',4)
        r=A.until(lambda r: r['motion']==0, 200, 'climbed')
    A.down('RIGHT')
    r=A.until(lambda r: r['x']>=2130, 400, "stone")
    A.up('RIGHT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.tap('UP',3)
    A.until(lambda r: r['motion']==86, 100, 'stone motion')
    r=A.until(lambda r: r['motion']==0, 3000, 'idle after stone')

def step2(A):
    # up the two scaffolds and the shaft into the gallery's camera 11
    A.down('LEFT')
    r=A.until(lambda r: r['hero'] and r['x']<=1935, 300, 'under scaffold')
    A.up('LEFT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.tap('RIGHT',3)
    r=A.until(lambda r: r['motion']==0, 100, 'turned')
    climb(A, 1420, 'scaffold 1')
    A.down('RIGHT')
    r=A.until(lambda r: r['x']>=2062, 300, 'scaffold 2')
    A.up('RIGHT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    climb(A, 1370, 'scaffold 2', short=True)

def step3(A):
    A.down('RIGHT')
    # let go a step short of the shaft's step (2162): the walk stops on it
    r=A.until(lambda r: r['x']>=2138, 300, 'under shaft')
    A.up('RIGHT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    climb(A, 1255, 'gallery')

def step4(A):
    # camera 11: sneaking (quiet) past the sleeping guard to the grenade machine; its grenade blows the guard up as
    # the hero walks off
    A.down('ALT'); A.down('LEFT')
    r=A.until(lambda r: r['hero'] and r['x']<=1926, 500, 'machine')
    A.up('LEFT'); A.up('ALT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.tap('UP',2)
    r=A.until(lambda r: r['motion']==0, 200, 'used')
    A.down('LEFT'); A.wait(28); A.up('LEFT')
    A.wait(150)

def step5(A):
    # camera 10: run and jump the gallery's gap (climbing out if he catches its far lip)
    A.down('LEFT'); A.down('SHIFT')
    r=A.until(lambda r: r['hero'] and r['x']<=1812, 200, 'gap edge')
    A.tap('SPACE',4)
    A.up('SHIFT'); A.up('LEFT')
    r=A.until(lambda r: r['motion'] in (67,0), 200, 'hang or land')
    if r['motion']==67:
        A.wait(5); A.tap('UP',4)
        r=A.until(lambda r: r['motion']==0, 200, 'climbed')

def step6(A):
    # camera 10: past the tortured worker behind his electric wall, crouch onto the meat the sack tossed out; on
    # left to camera 9's perched birds, chant them into a portal and jump into it
    A.down('LEFT')
    # let go as he passes the sack's step (1587): he stops a step on, on its meat
    r=A.until(lambda r: r['hero'] and r['x']<=1586, 200, 'meat')
    A.up('LEFT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.wait(5)
    A.tap('DOWN',4)
    A.wait(40)
    A.tap('UP',3)
    r=A.until(lambda r: r['motion']==0, 100, 'stood')
    A.down('LEFT')
    r=A.until(lambda r: r['hero'] and r['x']<=1362, 300, 'before birds')
    A.up('LEFT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.wait(5)
    A.down('0'); A.wait(60); A.up('0')
    A.wait(20)
    A.down('LEFT')
    r=A.until(lambda r: r['hero'] and r['x']<=1312, 100, 'jump point')
    A.tap('SPACE',3)
    A.up('LEFT')
    r=A.until(lambda r: r['path']==2 and r['hero'] and r['motion']==0, 600, 'deep mine')

def step7(A):
    # the deep mine: on to the wheel, turn it till the door opens, through the door into the workshop
    A.down('RIGHT')
    r=A.until(lambda r: r['x']>=488, 400, 'wheel')
    A.up('RIGHT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.wait(5)
    A.down('UP')
    r=A.until(lambda r: r['motion']==127, 60, 'turning')
    A.wait(90)
    A.up('UP')
    r=A.until(lambda r: r['motion']==0, 100, 'let go')
    A.down('RIGHT')
    r=A.until(lambda r: r['x']>=640, 200, 'door')
    A.up('RIGHT')
    r=A.until(lambda r: r['motion']==0, 100, 'idle')
    A.wait(5)
    A.tap('UP',3)
    r=A.until(lambda r: r['path']==3 and r['motion']==0, 400, 'workshop')

def step8(A):
    # the workshop: the lever opens the door to its far end; the express well there brings him back; the well of
    # camera 2 throws him onto the ledge; off it to the wheel, whose turn fades out to the brewery's end
    walk(A, 'RIGHT', lambda r: r['x']>=188, 'lever')
    A.tap('LEFT',3); A.until(lambda r: r['motion']==0, 60, 'turned')
    A.wait(5); A.tap('CTRL',3)
    A.until(lambda r: r['motion']==99, 60, 'pull'); A.until(lambda r: r['motion']==0, 100, 'pulled')
    walk(A, 'RIGHT', lambda r: r['x']>=288, 'door')
    A.wait(30); A.tap('UP',3)
    r=A.until(lambda r: r['cam']==3 and r['motion']==0, 300, 'far end')
    walk(A, 'RIGHT', lambda r: r['x']>=988, 'express well')
    A.wait(5); A.tap('CTRL',3)
    r=A.until(lambda r: r['cam']==1 and r['motion']==0, 400, 'back')
    walk(A, 'RIGHT', lambda r: r['x']>=438, 'well')
    A.wait(5); A.tap('CTRL',3)
    r=A.until(lambda r: r['y']==400 and r['motion']==0, 400, 'ledge')
    walk(A, 'RIGHT', lambda r: r['x']>=638 and r['y']==460, 'wheel')
    A.wait(5)
    A.down('UP')

def step9(A):
    # the wheel's change to the guard's beat; there, wait in the recess till the guard walks back toward it, then
    # sneak (Alt) along the dark passage past it into camera 3, walk to the door at its end and go through into
    # the kennel
    A.until(lambda r: r['path']==9 and r['hero'] and r['motion']==0, 600, "guard's beat")
    A.up('UP')
    last = {}
    def turning_back(r):
        g = objects_of(r, 125)
        x = g[0][0] if g else None
        before, last['x'] = last.get('x'), x
        return x is not None and before is not None and x < before and 250 <= x <= 285
    A.until(turning_back, 600, 'guard walks back')
    A.down('ALT'); A.down('RIGHT')
    A.until(lambda r: r['cam']==3 and r['x']>=790, 600, 'past the beat')
    A.up('RIGHT'); A.up('ALT')
    A.until(lambda r: r['motion']==0, 100, 'idle')
    walk(A, 'RIGHT', lambda r: r['x']>=1038, 'door')
    A.wait(5); A.tap('UP',3)
    A.until(lambda r: r['path']==6 and r['hero'] and r['motion']==0, 400, 'kennel')
    A.wait(30)

def step10(A):
    # the kennel: run (Shift) past the dog before it reaches him, stop in camera 3 short of the door at its end and
    # go through into the Vorsk's den
    A.until(lambda r: r['path']==6 and r['hero'] and r['motion']==0, 400, 'kennel')
    A.wait(20)
    A.down('SHIFT'); A.down('RIGHT')
    A.until(lambda r: r['cam']==3 and r['x']>=970, 400, 'past the dog')
    A.up('RIGHT'); A.up('SHIFT')
    r=A.until(lambda r: r['motion']==0, 100, 'stopped')
    if r['x'] < 1050:
        walk(A, 'RIGHT', lambda r: r['x']>=1040, 'door')
    A.wait(3); A.tap('UP',3)
    A.until(lambda r: r['path']==5 and r['hero'] and r['motion']==0, 400, "Vorsk's den")
    A.wait(30)

def step11(A):
    # the Vorsk's den: chant the Vorsk of camera 2 over as it stands still at the chant, walk it left to the far
    # wall of camera 1 and let it go there; back with the hero, run past its den into camera 3, to the door at its end
    A.down('RIGHT')
    A.until(lambda r: r['cam']==2, 300, 'den camera')
    A.up('RIGHT')
    A.wait(12)
    A.down('0'); A.wait(110); A.up('0')
    A.wait(20)
    A.down('LEFT')
    A.until(lambda r: r['cam']==1 and any(x<=90 for x, _ in objects_of(r, 112)), 600, 'the Vorsk by the wall')
    A.up('LEFT')
    A.wait(10)
    A.down('0')
    A.until(lambda r: r['cam']==2, 300, 'back with the hero')
    A.up('0')
    A.until(lambda r: r['motion']==0, 200, 'awake')
    A.down('SHIFT'); A.down('RIGHT')
    A.until(lambda r: r['cam']==3 and r['x']>=970, 400, 'past the den')
    A.up('RIGHT'); A.up('SHIFT')
    r=A.until(lambda r: r['motion']==0, 100, 'stopped')
    if r['x'] < 1050:
        walk(A, 'RIGHT', lambda r: r['x']>=1040, 'door')
    A.wait(3); A.tap('UP',3)
    A.until(lambda r: r['path']==4 and r['hero'] and r['motion']==0, 400, "beasts' cave")
    A.wait(30)

def step12(A):
    # the beasts' cave: a hop (Up) under the meat sack by the entrance tosses its meat out two steps on (a walk
    # under it passes below it); crouch onto the meat, up the slope onto the shelf over the den, out of the
    # pack's sight; throw the meat down to it (Z held, then Down), and while it eats drop down and run past it to
    # the door under the web's ledge at the end of camera 3, into the minefield
    A.until(lambda r: r['path']==4 and r['hero'] and r['motion']==0, 400, "beasts' cave")
    A.wait(20)
    walk(A, 'RIGHT', lambda r: r['x']>=88, 'under the sack')
    A.wait(5); A.tap('UP', 4)
    A.wait(20)
    A.until(lambda r: r['motion']==0 and r['y']==460, 100, 'hopped')
    walk(A, 'RIGHT', lambda r: r['x']>=138, 'meat')
    A.wait(5); A.tap('DOWN',4); A.wait(40); A.tap('UP',3)
    A.until(lambda r: r['motion']==0, 100, 'stood')
    walk(A, 'RIGHT', lambda r: r['x']>=420, 'shelf edge')
    A.down('Z'); A.wait(2); A.down('DOWN')
    A.until(lambda r: r['motion'] not in (0,104), 40, 'throw')
    A.up('DOWN'); A.up('Z')
    A.until(lambda r: sum(1 for x, y in objects_of(r, 96) if abs(x-562)<30 and y>=455)>=2, 200, 'the pack eats')
    A.down('RIGHT'); A.down('SHIFT')
    A.until(lambda r: r['x']>=990, 300, 'near the door')
    A.up('RIGHT'); A.up('SHIFT')
    A.until(lambda r: r['motion']==0, 100, 'stopped')
    A.tap('UP',3)
    A.until(lambda r: r['path']==8 and r['hero'] and r['motion']==0, 400, 'minefield')
    A.wait(20)

def moving_bomb(r):
    # the minefield's moving bomb: the one in camera 2 (the timed bomb of camera 1 is a bomb too)
    return [p for p in objects_of(r, 10) if p[0] > 375]


def step13(A):
    # the minefield: a rock from the sack by the entrance, a running jump over the first mine into camera 2, where
    # the moving bomb comes and halts at its stop: the rock thrown low (Z held, then Down) sets it off there; a
    # running jump over the last mine, and the door at the start of camera 3 into the vault
    A.until(lambda r: r['path']==8 and r['hero'] and r['motion']==0, 400, 'minefield')
    A.wait(20)
    walk(A, 'RIGHT', lambda r: r['x']>=142, 'rock')
    A.wait(5); A.tap('DOWN',4); A.wait(40); A.tap('UP',3)
    A.until(lambda r: r['motion']==0, 100, 'stood')
    A.down('RIGHT'); A.down('SHIFT')
    A.until(lambda r: r['x']>=262, 300, 'take off')
    A.tap('SPACE',4)
    A.up('SHIFT'); A.up('RIGHT')
    A.until(lambda r: r['motion']==0, 200, 'landed')
    A.until(lambda r: any(x<=581 for x, _ in moving_bomb(r)), 300, 'the bomb halts')
    A.down('Z'); A.wait(2); A.down('DOWN')
    A.until(lambda r: r['motion'] not in (0,104), 40, 'throw')
    A.up('DOWN'); A.up('Z')
    A.until(lambda r: not moving_bomb(r), 100, 'blown up')
    A.wait(30)
    A.down('RIGHT'); A.down('SHIFT')
    # taken off a step later than the last mine needs, the jump lands him on the door's step (787)
    A.until(lambda r: r['x']>=590, 300, 'take off 2')
    A.tap('SPACE',4)
    A.up('SHIFT'); A.up('RIGHT')
    A.until(lambda r: r['motion']==0, 200, 'landed 2')
    A.wait(10)
    # the jump over the last mine lands him in the door
    A.wait(3); A.tap('UP',3)
    A.until(lambda r: r['path']==7 and r['hero'] and r['motion']==0, 400, 'vault')
    A.wait(20)

def step14(A):
    # the vault: onto the plate, which drops the lock bar and stills the motion detector; past them, sneaking
    # (Alt) into camera 2, chant the dozing guard over and walk him onto the security door's panel; hello (1),
    # and as soon as it has said its code the answer 6, 5, 8; let him go (0 held), and through the way out past the
    # trap door (Up): the films of the long way up, then the ledge of the possession room
    A.until(lambda r: r['path']==7 and r['hero'] and r['motion']==0, 400, 'vault')
    A.wait(20)
    walk(A, 'RIGHT', lambda r: r['x']>=185, 'plate')
    A.wait(40)
    walk(A, 'RIGHT', lambda r: r['x']>=330, 'lock bar')
    A.down('ALT'); A.down('RIGHT')
    A.until(lambda r: r['x']>=385, 200, 'camera 2')
    A.up('RIGHT'); A.up('ALT')
    A.until(lambda r: r['motion']==0, 100, 'still')
    A.down('0'); A.wait(110); A.up('0')
    A.wait(40)
    A.down('RIGHT')
    A.until(lambda r: any(x>=515 for x, _ in objects_of(r, 125)), 300, 'the guard on the panel')
    A.up('RIGHT')
    A.wait(60)
    A.tap('1', 2)
    A.wait(110)
    for k in '658':
        A.tap(k, 2); A.wait(20)
    A.wait(60)
    A.down('0'); A.wait(110); A.up('0')
    A.until(lambda r: r['motion']==0, 150, 'awake')
    walk(A, 'RIGHT', lambda r: r['x']>=690, 'way out')
    A.wait(5); A.tap('UP', 3)
    A.until(lambda r: r['path']==10 and r['hero'] and r['motion']==0, 900, 'possession room')
    A.wait(20)


def step15(A):
    # the possession room: chant the guard below over from the ledge and walk him right into the gap; back with
    # the hero, off the ledge, a running jump over the gap; the gas room: the lever at the far end of camera 3
    # (Ctrl) stops its clock, and the door beside it leads into the car run
    A.until(lambda r: r['path']==10 and r['hero'] and r['motion']==0, 900, 'possession room')
    A.wait(20)
    A.down('0'); A.wait(160); A.up('0')
    A.wait(70)
    A.down('RIGHT'); A.wait(100); A.up('RIGHT')
    A.until(lambda r: not objects_of(r, 125), 300, 'the guard is gone')
    A.until(lambda r: r['motion']==0, 200, 'back with the hero')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['y']==460 and r['x']>=150, 'off the ledge')
    A.down('RIGHT'); A.down('SHIFT')
    A.until(lambda r: r['x']>=272, 300, 'take off')
    A.tap('SPACE',4)
    A.up('SHIFT'); A.up('RIGHT')
    A.until(lambda r: r['motion']==0, 200, 'over the gap')
    A.wait(10)
    walk(A, 'RIGHT', lambda r: r['x']>=950, 'lever')
    A.wait(5); A.tap('CTRL',3)
    A.until(lambda r: r['motion']==99, 60, 'pull'); A.until(lambda r: r['motion']==0, 100, 'pulled')
    walk(A, 'RIGHT', lambda r: r['x']>=1040, 'door')
    A.wait(5); A.tap('UP',3)
    A.until(lambda r: r['path']==11 and r['hero'] and r['motion']==0, 400, 'car run')
    A.wait(30)


# The save each segment ends with, under tests/app/ (the next segment loads it); the name typed in the pause menu.
SAVE = 'playthrough-1'


def step16(A):
    # at the car run's arrival door: the game saved from the pause menu, for the second segment to load
    A.until(lambda r: r['path']==11 and r['hero'] and r['motion']==0, 400, 'car run')
    A.wait(30)
    # The game's frame count stands still while the pause menu is open, so the menu's keys take the Esc's frame
    # and the host's spacing after it (timed from the count, they would all fall on the Esc's frame).
    n0 = len(A.events)
    save_game(A, SAVE)
    g0 = A.frame_of(n0, A.events[n0][0])
    for n in range(n0, len(A.events)):
        A.given[n] = g0 + A.events[n][0] - A.events[n0][0]

HEADER = '''# The sample game from the title along its route, the way a newcomer plays it (no KIV_GOTO; times are shown frames;
# written by tools/playthrough/author.py).
# The title, the logos and the main menu's greeting; New Game on the begin page. In the mines' tunnel the hero greets
# the scrubbing worker by the lever and has it pull the lever, leads it on, sneaks into the guard's camera, chants
# the guard over from the lookout plank and walks it into the gap, then leads the worker to the rescue portal. He
# jumps the tunnel's gap, reads the story stone (its movie), climbs the two scaffolds and the shaft into the gallery,
# lets the grenade machine blow up the sleeping guard, jumps the gallery's gap, walks past the worker shocked behind
# his electric wall, takes the meat the sack tossed out, chants the perched birds into a portal and jumps into it:
# the deep mine. Its wheel opens the door to the workshop, where the lever opens the door to the far end, the express
# well brings him back, the well throws him onto the ledge and the wheel fades out to the guard's beat. He waits in
# its recess till the guard walks back, sneaks past it along the dark passage, and takes the door at its end into the
# kennel. He runs past the kennel's dog to the door at its end, into the Vorsk's den. He chants its Vorsk over as it
# stands still at the chant, walks it left to the far wall and lets it go, runs past its den to the door at the end
# of camera 3, into the beasts' cave. He hops under the meat sack by its entrance and takes the meat it tosses out,
# walks up onto the shelf over the den, throws the meat down to the pack and runs past it while it eats to the door
# at the end of camera 3, into the minefield. He takes a rock from the sack there, jumps the first mine, throws the
# rock at the moving bomb halted at its stop, which goes off there, jumps the last mine and takes the door at the
# start of camera 3 into the vault. On the plate the lock bar drops and the motion detector stops; he sneaks into
# camera 2, chants the dozing guard over, walks him onto the security door's panel, greets it and answers its code,
# lets him go and takes the way out past the trap door: the films of the long way up, the possession room's ledge. He
# chants the guard below over and walks it into the gap, jumps the gap, pulls the gas room's lever and takes the door
# beside it into the car run, where he saves the game at its arrival door from the pause menu ("speichern", named
# playthrough-1), which the second segment (segment2.py) loads at the title.
'''


STEPS = [step0, step1, step2, step3, step4, step5, step6, step7, step8, step9, step10, step11, step12, step13, step14,
         step15, step16]


def resume(A, path, step):
    # Takes the events of an earlier script up to the mark of the given step, so that only the steps from there on
    # are played again (each wait replays the whole script, which grows long); the marks before it are kept.
    events, marks = [], {}
    for line in open(path):
        m = re.match(r'# step (\d+) ', line)
        if m:
            if int(m.group(1)) == step:
                break
            marks[len(events)] = int(m.group(1))
        m = re.match(r'f(\d+) (.*)', line)
        if m:
            events.append((int(m.group(1)), m.group(2)))
    else:
        # the step after the script's last one goes on from its end
        if step != max(marks.values(), default=-1) + 1:
            raise SystemExit('%s has no mark of step %d' % (path, step))
    # The script's times are game frames; the host frame of the last one is found as until() finds one.
    A.events = events
    A.given = {n: g for n, (g, _) in enumerate(events)}
    g = events[-1][0] if events else 0
    t = g
    for _ in range(8):
        t2 = g + A.offset(t)
        if t2 == t:
            break
        t = t2
    A.t = t
    return marks


def author(steps, out, header, goto=None, load=None):
    """Plays the steps and writes their key script to out; a script of its own part of the route (a segment) gives
    the save it loads at the title as load (or the place it starts at as goto)."""
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else out
    # AUTHOR_FROM_STEP=n keeps the script at AUTHOR_SCRIPT (default: the output) up to step n's mark.
    first = int(os.environ.get('AUTHOR_FROM_STEP', '0'))
    with tempfile.TemporaryDirectory() as work:
        a = Author(program, data, work, goto, load)
        marks = resume(a, os.environ.get('AUTHOR_SCRIPT', out), first) if first else {}
        def write(path):
            with open(path, 'w') as f:
                f.write(header)
                for n, (frame, event) in enumerate(a.events):
                    if n in marks:
                        f.write('# step %d (%s)\n' % (marks[n], steps[marks[n]].__name__))
                    f.write('f%d %s\n' % (a.frame_of(n, frame), event))
        for i, step in enumerate(steps[first:], first):
            print('step %d' % i, flush=True)
            start = len(a.events)
            marks[start] = i
            try:
                step(a)
            except SystemExit:
                # the steps that got through go to out + '.partial' (their marks kept), for AUTHOR_FROM_STEP
                # with AUTHOR_SCRIPT to go on from the step that stopped
                del a.events[start:]
                marks.pop(start, None)
                write(out + '.partial')
                raise
        write(out)
    print('%s: %d events; run it for %d frames' % (out, len(a.events), a.t + 17))


def main():
    author(STEPS, os.path.join(SOURCE, 'tests/app/digest_playthrough.input'), HEADER)


if __name__ == '__main__':
    main()

# screen.py -- what the game draws, read from a screenshot of its canvas: pixels, the prompt, board cells as letters, cursors, scores.
#
# The same reading as the desktop tests' screen.sh and board.sh: colours are (r, g, b) tuples,
# a picture is the canvas's 1280 x 720 pixels as raw RGB.

WIDTH = 1280
HEIGHT = 720

BOARD_LEFT = 128
BOARD_TOP = 16
CELL_SIZE = 32
BOARD_COLUMNS = 32
BOARD_ROWS = 22

# Colours drawn by media/make_media.py and by the game.
WHITE_CELL = (255, 255, 255)
WHITE_EDGE = (200, 200, 200)
RED_CELL = (220, 40, 40)
BLUE_CELL = (40, 80, 220)
CURSOR_COLOUR = (255, 220, 0)
BOMB1_MARK = (235, 30, 30)
BOMB2_MARK = (0, 200, 255)
PROMPT_GREY = (128, 128, 128)
BLACK = (0, 0, 0)

LETTERS = {WHITE_CELL: "W", RED_CELL: "R", BLUE_CELL: "B", BOMB1_MARK: "1", BOMB2_MARK: "2", BLACK: "K"}


class Picture:
    """A screenshot of the canvas: WIDTH x HEIGHT pixels, 3 bytes each."""

    def __init__(self, rgb, width=WIDTH, height=HEIGHT):
        assert len(rgb) == width * height * 3
        self.rgb = rgb
        self.width = width
        self.height = height

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def mask(self, x, y, width, height, colour):
        """The region as HEIGHT strings of WIDTH characters: '#' where the pixel has COLOUR, '.' elsewhere."""
        tables = [bytes(1 if v == c else 0 for v in range(256)) for c in colour]
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            line = self.rgb[start:start + width * 3]
            # One byte per pixel, 1 where all three channels match: the channels' 0/1 bytes ANDed
            # as big integers, byte by byte.
            bits = [int.from_bytes(line[k::3].translate(tables[k]), "big") for k in range(3)]
            hit = (bits[0] & bits[1] & bits[2]).to_bytes(width, "big")
            rows.append(hit.translate(bytes.maketrans(b"\x00\x01", b".#")).decode())
        return rows

    def count(self, x, y, width, height, colour):
        return sum(row.count("#") for row in self.mask(x, y, width, height, colour))

    def ink_box(self, x, y, width, height, colour):
        """(left, top, right, bottom) of the pixels of COLOUR in the region, or None."""
        rows = self.mask(x, y, width, height, colour)
        hits = [(r, row.index("#"), row.rindex("#")) for r, row in enumerate(rows) if "#" in row]
        if not hits:
            return None
        return (x + min(h[1] for h in hits), y + hits[0][0], x + max(h[2] for h in hits), y + hits[-1][0])

    # ---- The board ------------------------------------------------------------------------------

    def cell_pixel(self, column, row, dx, dy):
        return self.pixel(BOARD_LEFT + column * CELL_SIZE + dx, BOARD_TOP + row * CELL_SIZE + dy)

    def board_letters(self):
        """22 strings of 32 letters, one per cell, read at its centre: W white, R red, B blue,
        1 player 1's bomb, 2 player 2's bomb, K black (a cell whose image is missing), ? else."""
        return ["".join(LETTERS.get(self.cell_pixel(c, r, CELL_SIZE // 2, CELL_SIZE // 2), "?")
                        for c in range(BOARD_COLUMNS)) for r in range(BOARD_ROWS)]

    def cursor_cells(self):
        """The cells (column, row), in row order, whose pixel (1, 1) has the cursor's colour: inside
        the cursor's frame (3 pixels wide), away from the cell's edge, which a picture taken at
        another scale than the canvas's (a touch screen's smaller picture) blends with the next cell."""
        return [(c, r) for r in range(BOARD_ROWS) for c in range(BOARD_COLUMNS)
                if self.cell_pixel(c, r, 1, 1) == CURSOR_COLOUR]

    # The scores: "%d" in white at (0,360) and (1152,360).
    def left_score(self):
        return self.mask(0, 360, 48, 24, WHITE_CELL)

    def right_score(self):
        return self.mask(1152, 360, 48, 24, WHITE_CELL)

    # ---- Prompt or match ------------------------------------------------------------------------

    def showing_prompt(self):
        return self.pixel(300, 300) == PROMPT_GREY

    def showing_board(self):
        """The board with no prompt over it: a cell colour in the board's middle, the margin black."""
        middle = self.cell_pixel(10, 10, 16, 16)
        return (self.pixel(64, 100) == BLACK and middle in (WHITE_CELL, RED_CELL, BLUE_CELL)
                and not self.showing_prompt())

    def summary(self):
        return "(300,300) is %s, (64,100) is %s, cell (10,10) is %s" % (
            self.pixel(300, 300), self.pixel(64, 100), self.cell_pixel(10, 10, 16, 16))


def expected_letters(base, *cells):
    """A board of BASE letters with the given cells changed: cells are (letter, column, row)."""
    rows = [[base] * BOARD_COLUMNS for _ in range(BOARD_ROWS)]
    for letter, column, row in cells:
        rows[row][column] = letter
    return ["".join(row) for row in rows]


def plus_cells(letter, column, row):
    """(letter, column, row) for a blast at (column, row): the cell and its on-board neighbours."""
    return [(letter, column + dc, row + dr) for dc, dr in ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1))
            if 0 <= column + dc < BOARD_COLUMNS and 0 <= row + dr < BOARD_ROWS]


# ---- Reading text ---------------------------------------------------------------------------
#
# The game writes with a fixed-pitch face (DejaVu Sans Mono Bold, 16 px, 10 px a character, no
# smoothing). Text is read character by character: each 10-px cell's ink is compared with the
# ink of every letter and digit drawn by ImageMagick in the same face, both cut to their ink
# boxes; the nearest wins. A cell without ink is a space.

TEXT_ADVANCE = 10
TEXT_HEIGHT = 19
TEXT_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

_glyphs = {}


def _ink(rows):
    """The rows of a '#'/'.' mask cut to their ink box, or [] when there is no ink."""
    hit = [r for r, row in enumerate(rows) if "#" in row]
    if not hit:
        return []
    left = min(row.index("#") for row in rows if "#" in row)
    right = max(row.rindex("#") for row in rows if "#" in row)
    return [row[left:right + 1] for row in rows[hit[0]:hit[-1] + 1]]


def glyphs(font):
    """The ink of each of TEXT_CHARACTERS drawn in FONT at 16 px with no smoothing."""
    if font not in _glyphs:
        import subprocess
        # Each character on a label of its own, each label set in a cell of CELL x CELL pixels,
        # the cells side by side: character i's ink lies in cell i.
        cell = 2 * TEXT_ADVANCE
        command = ["convert", "-density", "72", "-font", font, "-pointsize", "16", "+antialias", "-background", "black",
                   "-fill", "white"] + ["label:" + c for c in TEXT_CHARACTERS] + [
                   "-gravity", "west", "-extent", "%dx%d" % (cell, cell + 8), "+append", "-depth", "8", "rgb:-"]
        rgb = subprocess.run(command, capture_output=True, check=True).stdout
        line = Picture(rgb, cell * len(TEXT_CHARACTERS), cell + 8)
        _glyphs[font] = {c: _ink(line.mask(i * cell, 0, cell, cell + 8, WHITE_CELL))
                         for i, c in enumerate(TEXT_CHARACTERS)}
    return _glyphs[font]


GRID_WIDTH = 10
GRID_HEIGHT = 18


def _grid(rows):
    """An ink mask sampled onto GRID_WIDTH x GRID_HEIGHT points spread over its ink box, with
    the box's size: two drawings of a character that differ by a pixel of width still compare
    stem by stem."""
    height, width = len(rows), len(rows[0])
    points = tuple(rows[(y * height) // GRID_HEIGHT][(x * width) // GRID_WIDTH] == "#"
                   for y in range(GRID_HEIGHT) for x in range(GRID_WIDTH))
    return points, width, height


def _distance(a, b):
    """How unlike two ink masks are: their sampled points that differ, and their sizes."""
    (points_a, width_a, height_a), (points_b, width_b, height_b) = _grid(a), _grid(b)
    return (sum(x != y for x, y in zip(points_a, points_b)) + 4 * abs(width_a - width_b)
            + 4 * abs(height_a - height_b))


def read_text(picture, left, top, count, colour, font):
    """The COUNT characters written in COLOUR from (LEFT, TOP), the line's top-left corner."""
    shapes = glyphs(font)
    text = ""
    for i in range(count):
        cell = _ink(picture.mask(left + i * TEXT_ADVANCE, top, TEXT_ADVANCE, TEXT_HEIGHT + 4, colour))
        if not cell:
            text += " "
            continue
        text += min(shapes, key=lambda c: _distance(cell, shapes[c]) if shapes[c] else 10 ** 6)
    return text

"""The interval library's bindings against results worked out by hand."""

import math

import pytest

import psse
from psse import Box, Interval

I = Interval
inf = math.inf
EMPTY = Interval()


def bounds(X):
    return None if X.is_empty() else (X.inf, X.sup)


# Each result checked by hand; the bounds are exact in doubles.
ARITHMETIC = [
    ("[1,2] * [-3,4]", I(1, 2) * I(-3, 4), (-6, 8)),
    ("[-2,-1] * [-3,4]", I(-2, -1) * I(-3, 4), (-8, 6)),
    ("[-1,2] * [-3,4]", I(-1, 2) * I(-3, 4), (-6, 8)),
    ("[1,2] + [3,5]", I(1, 2) + I(3, 5), (4, 7)),
    ("[1,2] - [3,5]", I(1, 2) - I(3, 5), (-4, -1)),
    ("-[1,2]", -I(1, 2), (-2, -1)),
    ("[1,2] / [4,8]", I(1, 2) / I(4, 8), (0.125, 0.5)),
    ("[-2,1] / [-4,-2]", I(-2, 1) / I(-4, -2), (-0.5, 1)),
    ("divisor holding 0", I(1, 2) / I(-1, 1), (-inf, inf)),
    ("2 * [1,3]", 2 * I(1, 3), (2, 6)),
    ("[1,3] * -2", I(1, 3) * -2, (-6, -2)),
    ("[1,3] + 1", I(1, 3) + 1, (2, 4)),
    ("1 - [1,3]", 1 - I(1, 3), (-2, 0)),
    ("1 / [2,4]", 1 / I(2, 4), (0.25, 0.5)),
    ("[2,4] / 2", I(2, 4) / 2, (1, 2)),
    ("0 * [-inf, inf]", 0 * I(-inf, inf), (0, 0)),
    ("sqr [-3,2]", psse.sqr(I(-3, 2)), (0, 9)),
    ("sqr [2,3]", psse.sqr(I(2, 3)), (4, 9)),
    ("sqrt [4,9]", psse.sqrt(I(4, 9)), (2, 3)),
    ("sqrt [-4,9]", psse.sqrt(I(-4, 9)), (0, 3)),
    ("sqrt [-4,-1]", psse.sqrt(I(-4, -1)), None),
    # sin 0 = 0 and the sine of the double nearest pi/2 rounds to 1.
    ("sin [0, pi/2]", psse.sin(I(0, psse.pi / 2)), (0, 1)),
    ("sin [0, 7]", psse.sin(I(0, 7)), (-1, 1)),
    ("cos [-1, 1] up to 1", psse.cos(I(-1, 1)).sup, 1),
    ("intersect", psse.intersect(I(1, 3), I(2, 5)), (2, 3)),
    ("intersect, apart", psse.intersect(I(1, 2), I(3, 4)), None),
    ("intersect, touching", psse.intersect(I(1, 2), I(2, 4)), (2, 2)),
    ("hull", psse.hull(I(1, 2), I(4, 5)), (1, 5)),
    ("hull with empty", psse.hull(EMPTY, I(4, 5)), (4, 5)),
    ("hull of a list", psse.hull([I(3), I(-1, 0), EMPTY]), (-1, 3)),
    ("inflate", psse.inflate(I(1, 2), 0.5), (0.5, 2.5)),
    ("bounds put in order", I(3, -1), (-1, 3)),
    ("empty + [1,2]", EMPTY + I(1, 2), None),
    ("empty * 2", EMPTY * 2, None),
    ("sin empty", psse.sin(EMPTY), None),
]


@pytest.mark.parametrize("name, result, expected", ARITHMETIC, ids=[c[0] for c in ARITHMETIC])
def test_interval_results(name, result, expected):
    assert (bounds(result) if isinstance(result, Interval) else result) == expected


def test_cos_of_a_range_around_zero():
    X = psse.cos(I(-1, 1))
    assert X.inf == pytest.approx(0.5403023058681398, abs=1e-15)  # cos 1


def test_interval_properties_and_equality():
    X = I(1, 3)
    assert (X.inf, X.sup, X.width(), X.mid(), X.is_empty()) == (1, 3, 2, 2, False)
    assert EMPTY.is_empty() and EMPTY.width() == -1
    assert I(2) == I(2, 2) and I(1, 2) != I(1, 3)
    assert I(1, 2) * I(0) == I(0)
    # Two empty intervals are equal whatever their stored bounds.
    assert psse.intersect(I(1, 2), I(3, 4)) == psse.sqrt(I(-2, -1)) == EMPTY
    assert [repr(v) for v in (I(1, 2.5), I(3), EMPTY)] == ["Interval(1, 2.5)", "Interval(3)",
                                                        "Interval()"]
    assert psse.contains(I(1, 2), 2.0000005) and not psse.contains(I(1, 2), 2.00001)


@pytest.mark.parametrize("make, error", [
    (lambda: I(math.nan), ValueError),
    (lambda: I(0, math.nan), ValueError),
    (lambda: I("1"), TypeError),
    (lambda: I(1, 2) + "a", TypeError),
])
def test_bad_intervals(make, error):
    with pytest.raises(error):
        make()


def test_box_indexing_is_zero_based():
    B = Box([I(0, 1), I(2, 6), I(-1, 1)])
    assert len(B) == 3
    assert (bounds(B[0]), bounds(B[1]), bounds(B[-1])) == ((0, 1), (2, 6), (-1, 1))
    assert [bounds(c) for c in B] == [(0, 1), (2, 6), (-1, 1)]
    B[0] = I(5, 7)
    assert bounds(B[0]) == (5, 7)
    with pytest.raises(IndexError):
        B[3]
    with pytest.raises(IndexError):
        B[-4] = I(1)
    assert (B.width(), B.widest()) == (4, 1)
    assert repr(Box([I(1, 2), EMPTY])) == "Box([Interval(1, 2), Interval()])"


def test_box_emptiness_hull_sum_and_bisection():
    A, C = Box([I(0, 1), I(0, 1)]), Box([I(2, 3), I(-1, 0)])
    assert not A.is_empty() and Box([I(0, 1), EMPTY]).is_empty()
    assert [bounds(c) for c in psse.hull(A, C)] == [(0, 3), (-1, 1)]
    assert [bounds(c) for c in psse.hull([A, C, Box([I(9), I(0)])])] == [(0, 9), (-1, 1)]
    assert [bounds(c) for c in A + C] == [(2, 4), (-1, 1)]
    L, R = Box([I(0, 1), I(0, 8)]).bisect()
    # Cut across the widest component; the two halves cover it and meet.
    assert bounds(L[0]) == bounds(R[0]) == (0, 1)
    assert L[1].inf == 0 and R[1].sup == 8 and L[1].sup == R[1].inf and 0 < L[1].sup < 8
    with pytest.raises(ValueError):
        Box([]).bisect()


RELAXED = [
    ("two of three", [I(0, 2), I(1, 3), I(10, 11)], 2, None, (1, 2)),
    ("any one", [I(0, 2), I(1, 3), I(10, 11)], 1, None, (0, 11)),
    ("all three", [I(0, 2), I(1, 3), I(10, 11)], 3, None, None),
    ("touching members overlap", [I(0, 1), I(1, 2)], 2, None, (1, 1)),
    ("within a window", [I(0, 2), I(1, 3), I(1.5, 4)], 2, I(0, 2.5), (1, 2.5)),
    ("empty members ignored", [I(0, 2), EMPTY, I(1, 3)], 2, None, (1, 2)),
]


@pytest.mark.parametrize("name, members, required, window, expected", RELAXED,
                         ids=[c[0] for c in RELAXED])
def test_relaxed_intersection_of_intervals(name, members, required, window, expected):
    assert bounds(psse.relaxed_intersect(members, required, window)) == expected


def test_relaxed_intersection_of_boxes_is_per_component():
    boxes = [Box([I(0, 2), I(0, 1)]), Box([I(1, 3), I(5, 6)]), Box([I(10, 11), I(0.5, 5.5)])]
    R = psse.relaxed_intersect(boxes, 2)
    assert [bounds(c) for c in R] == [(1, 2), (0.5, 5.5)]
    with pytest.raises(ValueError):
        psse.relaxed_intersect([I(0, 1)], 0)
    with pytest.raises(ValueError):
        psse.relaxed_intersect([Box([I(0, 1)])], 1, Box([I(0, 1), I(0, 1)]))


CONTRACTORS = [
    ("Z = X + Y forwards", psse.contract_add, (I(-inf, inf), I(1, 2), I(3, 4), 1),
     [(4, 6), (1, 2), (3, 4)]),
    ("Z = X + Y backwards", psse.contract_add, (I(0, 5), I(1, 2), I(0, 10), -1),
     [(0, 5), (1, 2), (0, 4)]),
    ("Z = X - Y forwards", psse.contract_sub, (I(-10, 0), I(1, 2), I(3, 4), 1),
     [(-3, -1), (1, 2), (3, 4)]),
    ("Z = a + Y backwards", psse.contract_add_const, (I(2, 3), 1, I(0, 10), -1),
     [(2, 3), (1, 2)]),
    ("Z = a - Y forwards", psse.contract_const_sub, (I(-inf, inf), 1, I(0, 2), 1),
     [(-1, 1), (0, 2)]),
    ("Z = a * Y backwards", psse.contract_scale, (I(2, 4), 2, I(0, 10), -1),
     [(2, 4), (1, 2)]),
    ("Y = X² backwards", psse.contract_sqr, (I(0, 4), I(-10, 1), -1), [(0, 4), (-2, 1)]),
    ("Y = X² forwards", psse.contract_sqr, (I(-inf, inf), I(-3, 2), 1), [(0, 9), (-3, 2)]),
    ("Y = sin X forwards", psse.contract_sin, (I(-5, 5), I(0, psse.pi / 2), 1),
     [(0, 1), (0, psse.pi / 2)]),
    ("Z = X * Y forwards", psse.contract_mul, (I(-inf, inf), I(1, 2), I(-3, 4), 1),
     [(-6, 8), (1, 2), (-3, 4)]),
    ("disjoint: empty", psse.contract_add, (I(100, 101), I(1, 2), I(3, 4), 1),
     [None, (1, 2), (3, 4)]),
]


@pytest.mark.parametrize("name, contractor, arguments, expected", CONTRACTORS,
                         ids=[c[0] for c in CONTRACTORS])
def test_contractors_return_the_narrowed_intervals(name, contractor, arguments, expected):
    before = [bounds(a) for a in arguments if isinstance(a, Interval)]
    narrowed = contractor(*arguments)
    assert [bounds(X) for X in narrowed] == expected
    # The arguments themselves are left as they were.
    assert [bounds(a) for a in arguments if isinstance(a, Interval)] == before


def test_contractors_refuse_a_direction_other_than_one_way_or_the_other():
    for direction in (0, 2):
        with pytest.raises(ValueError):
            psse.contract_add(I(0, 1), I(0, 1), I(0, 1), direction)


# A square basin 0..10, listed counter-clockwise, and a pillar of radius 1 at (5, 5).
SQUARE = [(0, 0, 10, 0), (10, 0, 10, 10), (10, 10, 0, 10), (0, 10, 0, 0)]
PILLAR = [(5, 5, 1)]


@pytest.mark.parametrize("name, value, expected", [
    ("wall seen from its left", psse.ray_range_to_segment(0, 0, 0, 5, -1, 5, 1), 5),
    ("wall seen from its right", psse.ray_range_to_segment(0, 0, 0, 5, 1, 5, -1), inf),
    ("beam beside the wall", psse.ray_range_to_segment(0, 0, 0, 5, 2, 5, 3), inf),
    ("circle ahead", psse.ray_range_to_circle(0, 0, 0, 5, 0, 1), 4),
    ("circle behind", psse.ray_range_to_circle(0, 0, math.pi, 5, 0, 1), inf),
    ("nearest wall", psse.ray_range_to_walls(2, 5, 0, SQUARE), 8),
    ("no walls", psse.ray_range_to_walls(2, 5, 0, []), inf),
    ("nearest circle", psse.ray_range_to_circles(2, 5, 0, PILLAR + [(8, 5, 1)]), 2),
    ("map: the pillar first", psse.ray_range_to_map(2, 5, 0, {"walls": SQUARE, "circles": PILLAR}), 2),
    ("map: the wall past it", psse.ray_range_to_map(2, 2, 0, psse.BasinMap(SQUARE, PILLAR)), 8),
])
def test_sonar_ranges(name, value, expected):
    assert value == pytest.approx(expected, rel=1e-12)


def test_map_contractors_put_the_point_on_the_map():
    X, Y = psse.contract_circle(I(-10, 10), I(0), 0, 0, 1)
    assert X.inf == pytest.approx(-1) and X.sup == pytest.approx(1)
    X, Y = psse.contract_segment(I(-10, 10), I(-10, 10), 0, 0, 4, 0)
    assert (bounds(X), bounds(Y)) == ((0, 4), (0, 0))
    X, Y = psse.contract_walls(I(3, 4), I(-1, 1), SQUARE)  # the bottom wall only
    assert (bounds(X), bounds(Y)) == ((3, 4), (0, 0))
    assert all(V.is_empty() for V in psse.contract_walls(I(3, 4), I(3, 4), []))
    X, Y = psse.contract_map(I(4, 6), I(5.5, 7), {"walls": SQUARE, "circles": PILLAR})
    assert Y.sup == pytest.approx(6) and not X.is_empty()
    # From (2, 5) heading 0 the pillar is 2 m ahead: a measured [1.9, 2.1] stays possible,
    # [20, 30] does not.
    kept = psse.contract_range(I(1.9, 2.1), I(2), I(5), I(0), {"walls": SQUARE, "circles": PILLAR})
    assert not kept[0].is_empty()
    lost = psse.contract_range(I(20, 30), I(2), I(5), I(0), psse.BasinMap(SQUARE, PILLAR))
    assert any(V.is_empty() for V in lost)
    with pytest.raises(TypeError):
        psse.ray_range_to_map(0, 0, 0, [1, 2])

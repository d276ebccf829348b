// psse.Interval, psse.Box and the interval library's free functions.
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/run/trace_csv.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace psse {

namespace {

// Bounds the whole line, the window that relaxed_intersect starts from when Python gives none.
constexpr double infinity = std::numeric_limits<double>::infinity();

// NaN is refused because every comparison with it is false, so two bounds could not be put in
// order. Infinities pass: Interval(0, inf) is a half-line.
interval checked_interval(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) throw py::value_error("Interval: a bound is NaN");
  return interval(a, b);
}

// The empty case must come first, since the bounds mean nothing then. Each text has the form of
// one of the constructors: no argument, one for equal bounds, two otherwise.
std::string interval_repr(const interval& X) {
  if (X.empty) return "Interval()";
  if (X.inf == X.sup) return "Interval(" + round_trip(X.inf) + ")";
  return "Interval(" + round_trip(X.inf) + ", " + round_trip(X.sup) + ")";
}

std::string box_repr(const box& B) {
  std::string text = "Box([";
  // The library counts components from 1, so i = 1 is the first and the only one without a
  // separator before it. A box of dimension 0 prints as Box([]).
  for (int i = 1; i <= B.dim(); ++i) text += (i > 1 ? ", " : "") + interval_repr(B[i]);
  return text + "])";
}

// Python's 0-based index, negative ones counting from the end, into the
// box's 1-based one.
int component(const box& B, int i) {
  // For a box of 3 components, 0 gives 1, 2 gives 3, and -1 becomes 2 and gives 3.
  const int at = i < 0 ? i + B.dim() : i;
  // Tested after the shift, so both ends are covered: with 3 components, 3 is too large, and -4
  // becomes -1 and is refused as well.
  if (at < 0 || at >= B.dim()) throw py::index_error("Box index out of range");
  return at + 1;
}

// Position i of the list goes to component i + 1 of the box. The box is given its dimension before
// the loop, which only assigns to components already there.
box box_of(const std::vector<interval>& components) {
  box B(static_cast<int>(components.size()));
  for (std::size_t i = 0; i < components.size(); ++i) B[static_cast<int>(i) + 1] = components[i];
  return B;
}

// A count of 0 would ask for the points that at least no member holds, which is every point. There
// is no upper limit here: a count larger than the number of members goes through.
void check_required(int required) {
  if (required < 1) throw py::value_error("relaxed_intersect: required must be at least 1");
}

// X is both the window passed in and the result: relaxed_intersect narrows it in place. Without a
// window it starts as the whole line, which cuts nothing off.
interval relaxed_of_intervals(const std::vector<interval>& members, int required,
                              const std::optional<interval>& window) {
  check_required(required);
  interval X = window.value_or(interval(-infinity, infinity));
  relaxed_intersect(X, required, members);
  return X;
}

box relaxed_of_boxes(const std::vector<box>& members, int required,
                     const std::optional<box>& window) {
  check_required(required);
  // The dimension comes from the window or, without one, from the first box; with neither there is
  // nothing to take it from. An empty list with a window is accepted.
  if (members.empty() && !window) throw py::value_error("relaxed_intersect: no boxes");
  // front() is reached only without a window, when the line above has made sure that there is a
  // first box.
  box X = window ? *window : box(members.front().dim());
  if (!window) {
    // Each component is opened to the whole line, so that a window nobody gave excludes no point.
    for (interval& c : X.components()) c = interval(-infinity, infinity);
  }
  // All the boxes are checked before any intersection, so that each has a component for every one
  // of X's. Only too few is an error: against a window of 2 components, a box of 3 passes and a
  // box of 1 is refused.
  for (const box& member : members) {
    if (member.dim() < X.dim()) {
      throw py::value_error("relaxed_intersect: a box has fewer components than the window");
    }
  }
  relaxed_intersect(X, required, members);
  return X;
}

// py::is_operator makes an operand of another type yield NotImplemented instead of a TypeError, so
// Python can still try the other operand's method. A number on the left arrives in the reflected
// methods, where the order must be restored: 5 - X is computed as interval(5) - X. Products use a
// * X for both orders.
void bind_interval_class(py::module_& m) {
  py::class_<interval>(m, "Interval",
                       "A closed interval of doubles, or the empty interval.\n\n"
                       "Interval() is empty, Interval(x) is [x, x], Interval(a, b) is [a, b] "
                       "(the two bounds are put in order). Arithmetic rounds to nearest, "
                       "without outward rounding, as the estimator does.")
      .def(py::init<>(), "The empty interval.")
      .def(py::init([](double x) { return checked_interval(x, x); }), py::arg("x"),
           "The degenerate interval [x, x].")
      .def(py::init(&checked_interval), py::arg("a"), py::arg("b"),
           "The interval between a and b, whichever is smaller.")
      .def_property_readonly(
          "inf", [](const interval& X) { return X.inf; },
          "Lower bound; meaningless when the interval is empty.")
      .def_property_readonly(
          "sup", [](const interval& X) { return X.sup; },
          "Upper bound; meaningless when the interval is empty.")
      .def(
          "is_empty", [](const interval& X) { return X.empty; }, "Whether it is empty.")
      .def(
          "width", [](const interval& X) { return width(X); }, "sup - inf; -1 when empty.")
      .def(
          "mid", [](const interval& X) { return center(X); }, "The midpoint; inf when empty.")
      .def(py::self + py::self)
      .def(
          "__add__", [](const interval& X, double a) { return X + interval(a); }, py::is_operator())
      .def(
          "__radd__", [](const interval& X, double a) { return interval(a) + X; },
          py::is_operator())
      .def(py::self - py::self)
      .def(
          "__sub__", [](const interval& X, double a) { return X - interval(a); }, py::is_operator())
      .def(
          "__rsub__", [](const interval& X, double a) { return interval(a) - X; },
          py::is_operator())
      .def(py::self * py::self)
      .def(
          "__mul__", [](const interval& X, double a) { return a * X; }, py::is_operator())
      .def(
          "__rmul__", [](const interval& X, double a) { return a * X; }, py::is_operator())
      .def(py::self / py::self)
      .def(
          "__truediv__", [](const interval& X, double a) { return X / interval(a); },
          py::is_operator())
      .def(
          "__rtruediv__", [](const interval& X, double a) { return interval(a) / X; },
          py::is_operator())
      .def(-py::self)
      .def(py::self == py::self)
      .def("__repr__", &interval_repr);
}

// Indexing gives Python a copy of the component, so a box changes only through assignment, as in
// B[0] = Interval(1, 2). Both ways pass through component() for the shift from 0-based to 1-based,
// and widest subtracts 1 for the way back.
void bind_box_class(py::module_& m) {
  py::class_<box>(m, "Box",
                  "A vector of intervals. Components are indexed from 0 in Python (B[0] is "
                  "the C++ library's X[1]).")
      .def(py::init(&box_of), py::arg("components"), "A box of the given intervals.")
      .def("__len__", &box::dim)
      .def("__getitem__", [](const box& B, int i) { return B[component(B, i)]; })
      .def("__setitem__", [](box& B, int i, const interval& X) { B[component(B, i)] = X; })
      .def(
          "__iter__",
          [](const box& B) {
            // The iterator points into the box's own components. keep_alive<0, 1> therefore keeps
            // the box alive as long as the iterator; without it, looping over a temporary box
            // would read freed memory.
            return py::make_iterator(B.components().begin(), B.components().end());
          },
          py::keep_alive<0, 1>())
      .def(
          "is_empty", [](const box& B) { return is_empty(B); }, "Whether some component is empty.")
      .def(
          "width", [](const box& B) { return width(B); }, "The widest component's width.")
      .def(
          "widest", [](const box& B) { return widest(B) - 1; },
          "Index (from 0) of the widest component.")
      .def(
          "bisect",
          [](const box& B) {
            // A box of dimension 0 has no widest component to cut, so it is refused before bisect
            // is called.
            if (B.dim() == 0) throw py::value_error("bisect: the box has no component");
            // bisect fills these two through references; B is const and stays whole.
            box L, R;
            bisect(B, L, R);
            return py::make_tuple(L, R);
          },
          "The two halves of the box, cut across its widest component.")
      .def(py::self + py::self)
      .def(py::self == py::self)
      .def("__repr__", &box_repr);
}

// overload_cast names the C++ overload, and Python's own overloads are tried in the order of
// registration. That order matters for an empty list, which fits a list of either type: hull([])
// goes to the version for intervals.
void bind_interval_functions(py::module_& m) {
  m.def("sqr", py::overload_cast<const interval&>(&sqr), py::arg("X"), "{x² : x in X}.");
  m.def("sqrt", py::overload_cast<const interval&>(&sqrt), py::arg("X"),
        "Square root of the non-negative part of X.");
  m.def("sin", py::overload_cast<const interval&>(&sin), py::arg("X"), "{sin x : x in X}.");
  m.def("cos", py::overload_cast<const interval&>(&cos), py::arg("X"), "{cos x : x in X}.");
  m.def("reduce_to_period", &reduce_to_period, py::arg("X"), py::arg("T"),
        "X shifted by a multiple of T, as the library reduces angles.");
  m.def("intersect", py::overload_cast<const interval&, const interval&>(&intersect), py::arg("X"),
        py::arg("Y"), "The intersection of two intervals.");
  m.def("hull", py::overload_cast<const interval&, const interval&>(&hull), py::arg("X"),
        py::arg("Y"), "The smallest interval holding both.");
  m.def("hull", py::overload_cast<const box&, const box&>(&hull), py::arg("X"), py::arg("Y"),
        "The smallest box holding both.");
  // The span is only a view of the vector that pybind11 made from the Python list; the lambda's
  // argument keeps that vector alive during the call.
  m.def(
      "hull", [](const std::vector<interval>& list) { return hull(std::span(list)); },
      py::arg("intervals"), "The smallest interval holding every one of a list.");
  m.def(
      "hull", [](const std::vector<box>& list) { return hull(std::span(list)); }, py::arg("boxes"),
      "The smallest box holding every one of a list.");
  m.def("inflate", &inflate, py::arg("X"), py::arg("eps"),
        "X widened by eps on each side; empty stays empty.");
  m.def("contains", py::overload_cast<const interval&, double>(&contains), py::arg("X"),
        py::arg("v"), "Tolerant membership: v within X widened by 1e-6 on each side.");
  // Registered before the version for boxes, so an empty list without a window is taken as
  // intervals; an empty list with a Box as window fits only the second.
  m.def("relaxed_intersect", &relaxed_of_intervals, py::arg("members"), py::arg("required"),
        py::arg("window") = py::none(),
        "The hull of the points of the window (default: the whole line) that at least "
        "`required` of the intervals hold.");
  m.def("relaxed_intersect", &relaxed_of_boxes, py::arg("members"), py::arg("required"),
        py::arg("window") = py::none(),
        "The same for boxes, component by component; the window defaults to the whole space "
        "of the first box's dimension.");
  // The library's own constant, so that Python computes with the same double as the C++ code.
  m.attr("pi") = pi;
}

}  // namespace

// The classes come before the functions so that the signatures pybind11 writes into the docstrings
// name Interval and Box.
void bind_intervals(py::module_& m) {
  bind_interval_class(m);
  bind_box_class(m);
  bind_interval_functions(m);
}

}  // namespace psse

// psse.BasinMap, the sonar ranges along a beam and the contractors that put
// the beam's end on the map.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <string>
#include <vector>

#include "estimation/basin_map.h"
#include "estimation/geometric_contractors.h"
#include "estimation/range_geometry.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace psse {

namespace {

using wall = std::array<double, 4>;    // x1, y1, x2, y2
using circle = std::array<double, 3>;  // cx, cy, r

// Serves as BasinMap's constructor and as the converter for the bindings that take a plain list.
// Elements go in through add_wall and add_circle, in list order, so the map itself keeps its
// parallel coordinate arrays in step.
basin_map map_of(const std::vector<wall>& walls, const std::vector<circle>& circles) {
  basin_map map;
  for (const wall& w : walls) map.add_wall(w[0], w[1], w[2], w[3]);
  for (const circle& c : circles) map.add_circle(c[0], c[1], c[2]);
  return map;
}

// Entry i of the four arrays belongs to wall i. The list is built anew at each reading of the
// property, so changing it in Python leaves the map as it was.
std::vector<wall> walls_of(const basin_map& map) {
  std::vector<wall> walls;
  for (int i = 0; i < map.wall_count(); ++i) {
    walls.push_back({map.wall_x1[i], map.wall_y1[i], map.wall_x2[i], map.wall_y2[i]});
  }
  return walls;
}

// As for the walls: index i ties the centre and the radius together, and Python receives a copy.
std::vector<circle> circles_of(const basin_map& map) {
  std::vector<circle> circles;
  for (int i = 0; i < map.circle_count(); ++i) {
    circles.push_back({map.circle_x[i], map.circle_y[i], map.circle_r[i]});
  }
  return circles;
}

// Python cannot change a BasinMap once it is built: both properties are read-only and no method
// that adds elements is bound. Both lists default to empty, so BasinMap(circles=[(0, 0, 1)]) is a
// map of one circle and no wall.
void bind_map_class(py::module_& m) {
  py::class_<basin_map>(m, "BasinMap",
                        "A basin: wall segments, each seen from its left side only, and "
                        "circles.")
      .def(py::init(&map_of), py::arg("walls") = std::vector<wall>{},
           py::arg("circles") = std::vector<circle>{},
           "From a list of walls (x1, y1, x2, y2) and a list of circles (cx, cy, r).")
      .def_property_readonly("walls", &walls_of, "The walls as (x1, y1, x2, y2) tuples.")
      .def_property_readonly("circles", &circles_of, "The circles as (cx, cy, r) tuples.")
      .def("__repr__", [](const basin_map& map) {
        return "BasinMap(" + std::to_string(map.wall_count()) + " walls, " +
               std::to_string(map.circle_count()) + " circles)";
      });
}

// Functions of plain numbers or of a whole map are bound directly; those that take a list need a
// lambda to convert it first.
void bind_ranges(py::module_& m) {
  m.def("ray_range_to_segment", &ray_range_to_segment, py::arg("x"), py::arg("y"), py::arg("theta"),
        py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
        "Range from (x, y) along heading theta to the segment seen from its left; inf when "
        "the beam misses it.");
  m.def("ray_range_to_circle", &ray_range_to_circle, py::arg("x"), py::arg("y"), py::arg("theta"),
        py::arg("cx"), py::arg("cy"), py::arg("r"),
        "Range from (x, y) along heading theta to the circle; inf when the beam misses it.");
  m.def(
      "ray_range_to_walls",
      [](double x, double y, double theta, const std::vector<wall>& walls) {
        // The C++ function wants four parallel arrays where Python gives a list of 4-tuples; a
        // temporary map without circles does the conversion. It is rebuilt at each call, so for
        // many beams a BasinMap made once and given to ray_range_to_map spares that work.
        const basin_map map = map_of(walls, {});
        return ray_range_to_walls(x, y, theta, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2);
      },
      py::arg("x"), py::arg("y"), py::arg("theta"), py::arg("walls"),
      "The nearest of the walls (x1, y1, x2, y2) along the beam; inf when it meets none.");
  m.def(
      "ray_range_to_circles",
      [](double x, double y, double theta, const std::vector<circle>& circles) {
        // The same conversion, by a temporary map that holds no walls.
        const basin_map map = map_of({}, circles);
        return ray_range_to_circles(x, y, theta, map.circle_x, map.circle_y, map.circle_r);
      },
      py::arg("x"), py::arg("y"), py::arg("theta"), py::arg("circles"),
      "The nearest of the circles (cx, cy, r) along the beam; inf when it meets none.");
  m.def("ray_range_to_map", &ray_range_to_map, py::arg("x"), py::arg("y"), py::arg("theta"),
        py::arg("map"), "The sonar's range in the whole map: the nearer of walls and circles.");
}

// As the interval contractors, these return the narrowed intervals.
void bind_map_contractors(py::module_& m) {
  m.def(
      "contract_mul",
      [](interval Z, interval X, interval Y, int direction) {
        // The test the other contractors' bindings make, repeated here because their helper is
        // local to its own source file.
        if (direction != 1 && direction != -1) {
          throw py::value_error("direction: 1 narrows the result, -1 the operands");
        }
        contract_mul(Z, X, Y, direction);
        return py::make_tuple(Z, X, Y);
      },
      py::arg("Z"), py::arg("X"), py::arg("Y"), py::arg("direction"),
      "Z = X * Y; returns (Z, X, Y) narrowed.");
  m.def(
      "contract_segment",
      [](interval X, interval Y, double x1, double y1, double x2, double y2) {
        // X and Y are the two coordinates of one point, narrowed together: neither is the other's
        // result, so there is no direction to give. The segment's ends are constants and are not
        // returned.
        contract_segment(X, Y, x1, y1, x2, y2);
        return py::make_tuple(X, Y);
      },
      py::arg("X"), py::arg("Y"), py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"),
      "(X, Y) on the segment from (x1, y1) to (x2, y2); returns (X, Y) narrowed.");
  m.def(
      "contract_circle",
      [](interval X, interval Y, double cx, double cy, double r) {
        // Only X and Y are passed to be narrowed; the centre and the radius are plain numbers.
        contract_circle(X, Y, cx, cy, r);
        return py::make_tuple(X, Y);
      },
      py::arg("X"), py::arg("Y"), py::arg("cx"), py::arg("cy"), py::arg("r"),
      "(X - cx)² + (Y - cy)² = r²; returns (X, Y) narrowed.");
  m.def(
      "contract_walls",
      [](interval X, interval Y, const std::vector<wall>& walls) {
        // The temporary map must live until the contractor returns, since its arrays are the
        // arguments.
        const basin_map map = map_of(walls, {});
        contract_walls(X, Y, map.wall_x1, map.wall_y1, map.wall_x2, map.wall_y2);
        return py::make_tuple(X, Y);
      },
      py::arg("X"), py::arg("Y"), py::arg("walls"),
      "(X, Y) on some wall (x1, y1, x2, y2); returns (X, Y) narrowed, empty with no walls.");
  m.def(
      "contract_circles",
      [](interval X, interval Y, const std::vector<circle>& circles) {
        // The list becomes three parallel arrays in a map without walls, rebuilt at each call.
        const basin_map map = map_of({}, circles);
        contract_circles(X, Y, map.circle_x, map.circle_y, map.circle_r);
        return py::make_tuple(X, Y);
      },
      py::arg("X"), py::arg("Y"), py::arg("circles"),
      "(X, Y) on some circle (cx, cy, r); returns (X, Y) narrowed, empty with no circles.");
  m.def(
      "contract_map",
      [](interval X, interval Y, const basin_map& map) {
        // The map is taken by const reference from the Python object, so no list is converted, and
        // it is left out of the tuple because it does not change.
        contract_map(X, Y, map);
        return py::make_tuple(X, Y);
      },
      py::arg("X"), py::arg("Y"), py::arg("map"),
      "(X, Y) on some wall or circle of the map; returns (X, Y) narrowed.");
  m.def(
      "contract_range",
      [](interval D, interval X, interval Y, interval Theta, const basin_map& map) {
        // Four intervals come back, not two: the narrowed length and heading are results as much
        // as the position is.
        contract_range(D, X, Y, Theta, map);
        return py::make_tuple(D, X, Y, Theta);
      },
      py::arg("D"), py::arg("X"), py::arg("Y"), py::arg("Theta"), py::arg("map"),
      "The beam of length D from (X, Y) with heading Theta ends on the map; returns "
      "(D, X, Y, Theta) narrowed.");
}

}  // namespace

// The class is registered first because pybind11 writes each function's signature when it is
// defined: a type it already knows appears there as BasinMap, an unknown one under its C++ name.
void bind_geometry(py::module_& m) {
  bind_map_class(m);
  bind_ranges(m);
  bind_map_contractors(m);
}

}  // namespace psse

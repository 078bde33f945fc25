// The rotation that best carries one set of points onto another of the same points, for
// turning vectors printed in one orientation of a molecule into another orientation.
#pragma once

#include <vector>

#include <Eigen/Core>

// The proper rotation R (determinant +1) that minimises the sum over i of
// |R (from_i - centroid(from)) - (to_i - centroid(to))|^2: the least-squares fit of Kabsch
// (Acta Cryst. A32, 922 (1976)), with the reflection case turned into the best rotation.
// A vector v given in the axes of `from` is R v in the axes of `to`. The identity when the
// sets differ in size, are empty or hold a coordinate that is not finite.
Eigen::Matrix3d rotationFitting(const std::vector<Eigen::Vector3d>& from,
                                const std::vector<Eigen::Vector3d>& to);

// The matrix/TRC half of an RGB profile: three colorants and three tone curves.
#pragma once

#include "colour/profile_access.h"

struct MatrixStage {
    // Row 0 the X components, row 1 Y, row 2 Z; column 0 red, 1 green, 2 blue.
    double matrix[3][3];
    BYTE curves[3][256];    // red, green, blue
    double white[3];        // the matrix applied to (1, 1, 1): the reference white of the stage
};

// Reads 'rXYZ', 'gXYZ', 'bXYZ' ('XYZ ' elements of at least 20 bytes) and 'rTRC', 'gTRC', 'bTRC'
// ('curv' elements), and computes the white. False when any of the six is missing or unusable.
bool ReadMatrixStage(SDKCM_PROFILE_REF* profile, MatrixStage* stage);

// Row sums of the matrix.
void MatrixStageWhite(const double matrix[3][3], double white[3]);

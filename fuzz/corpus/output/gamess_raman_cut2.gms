 GAMESS VERSION = 30 SEP 2018 (R3)
 ATOM      ATOMIC                      COORDINATES (BOHR)
           CHARGE         X                   Y                   Z
 O           8.0     0.0000000000        0.0000000000       -0.1230030643
 H           1.0    -1.4194773039        0.0000000000        0.9760736947
 H           1.0     1.4194773039        0.0000000000        0.9760736947

     FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2,
     REDUCED MASSES IN AMU.
     RAMAN INTENSITIES IN ANGSTROM**4/AMU, DEPOLARIZATIONS ARE DIMENSIONLESS

                          1           2           3
       FREQUENCY:      1650.12     3800.45     3900.78
        SYMMETRY:         A1          A1          B2
    REDUCED MASS:      1.08000     1.04500     1.08200
    IR INTENSITY:      1.60000     0.10000     0.90000
 RAMAN INTENSITY:     12.00000    95.00000    40.00000
  DEPOLARIZATION:      0.70000     0.10000     0.75000

  1   O            X  0.00000000  0.00000000 -0.07000000
                   Y  0.00000000  0.00000000  0.00000000
                   Z  0.07000000 -0.05000000  0.00000000
  2   H      
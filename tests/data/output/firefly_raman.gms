          *      Firefly version 8.0.0, build number 7651      *
 ATOM      ATOMIC                      COORDINATES (BOHR)
           CHARGE         X                   Y                   Z
 O           8.0     0.0000000000        0.0000000000       -0.1230030643
 H           1.0    -1.4194773039        0.0000000000        0.9760736947
 H           1.0     1.4194773039        0.0000000000        0.9760736947

 MODES 1 TO 6 ARE TAKEN AS ROTATIONS AND TRANSLATIONS.

     FREQUENCIES IN CM**-1, IR INTENSITIES IN DEBYE**2/AMU-ANGSTROM**2
     RAMAN ACTIVITIES  IN ANGSTROM**4/AMU, DEPOLARIZATIONS ARE DIMENSIONLESS

                          7           8           9
       FREQUENCY:      1650.12     3800.45     3900.78  
    REDUCED MASS:      1.08000     1.04500     1.08200
    IR INTENSITY:      1.60000     0.10000     0.90000
  RAMAN ACTIVITY:       12.675       1.828       0.000
  DEPOLARIZATION:        0.750       0.749       0.009

  1   O            X  0.00000000  0.00000000 -0.07000000
                   Y  0.00000000  0.00000000  0.00000000
                   Z  0.07000000 -0.05000000  0.00000000
  2   H            X -0.42000000  0.58000000  0.55000000
                   Y  0.00000000  0.00000000  0.00000000
                   Z -0.56000000  0.40000000  0.43000000
  3   H            X  0.42000000 -0.58000000  0.55000000
                   Y  0.00000000  0.00000000  0.00000000
                   Z -0.56000000  0.40000000 -0.43000000


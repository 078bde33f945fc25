// Format dispatch by file-name ending.
#include "readers/FormatDispatch.h"

#include "model/Molecule.h"

int readMoleculeFile(Molecule& molecule, const std::string& fileName, int& bondsOff) {
    if (fileName.size() < 3)
        return 0;
    const std::string ending = fileName.substr(fileName.size() - 3);
    if (ending == "out" || ending == "gms" || ending == "log" || ending == "mop")
        return molecule.readOutputFile(fileName) == 0 ? 1 : 0;
    int result = 0;
    if (ending == "mol")
        result = molecule.readAlchemyMol(fileName);
    else if (ending == "xyz")
        result = molecule.readXyz(fileName);
    else
        return 0;
    if (result != 0)
        return 0;
    bondsOff = 0;
    return 1;
}

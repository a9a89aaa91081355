// The program each floor is linked into alone (CMakeLists.txt): it calls
// nothing, and links only when everything the floor uses lies in the floor
// itself or below it.
int main() { return 0; }

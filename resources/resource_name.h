// Matching of resource names. As on the classic desktop, "B64WIN", "b64win"
// and "B64Win" name the same resource: A..Z and a..z match, nothing else folds.
#ifndef PELKOR_RESOURCES_RESOURCE_NAME_H_
#define PELKOR_RESOURCES_RESOURCE_NAME_H_

// 1 when name and wanted are equal ignoring the case of A..Z, else 0; 0 when
// wanted is nullptr. (util/text.h has the same fold, but the platform
// library links against this one, not the other way round.)
// REQUIRES: name is not nullptr.
int ResourceNameMatches(const char* name, const char* wanted);

#endif  // PELKOR_RESOURCES_RESOURCE_NAME_H_

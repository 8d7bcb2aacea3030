/*===- Snapshot.h - JSON snapshots of the whole object system -----*- C -*-===*\
|*                                                                            *|
|* A snapshot is one JSON file holding, for every object, its class name,     *|
|* the values of its properties and whatever its model keeps beside them      *|
|* (its "extra" data), plus the list of loaded plug-ins. A full restore       *|
|* replaces the running objects by those of the file; an in-place restore     *|
|* writes the file's values into the objects that exist.                      *|
|*                                                                            *|
|* A restore reads, parses and checks the whole file before it changes        *|
|* anything, so a mistyped path or a damaged file leaves the running system   *|
|* as it was. A save builds the whole text first and replaces the target      *|
|* only once the new file is complete.                                        *|
|*                                                                            *|
|* Models take part through the serialise and deserialise slots of their      *|
|* "ObjectIface" (vorn/Interfaces.h): inside them they store and read named   *|
|* values with the functions at the end of this header. The handle they get   *|
|* is valid only during the call. Nothing here throws: a reader that fails    *|
|* returns 0 or the invalid value and makes the running restore fail once     *|
|* the model's operation returns.                                             *|
|*                                                                            *|
|* The operations take no lock; use them from one thread at a time.           *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_SNAPSHOT_H
#define VORN_SNAPSHOT_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

VORN_EXTERN_C_BEGIN

/* --- Whole-system operations --------------------------------------------- */

/* Writes a snapshot of the running system to Path. 0 written; 1 the
 * document could not be built or turned into text (a message is printed
 * and the file is not touched); -1 the file could not be written. */
VORN_API int vorn_serialiseJSON(const char *Path);
/* Replaces every object by those of the snapshot at Path. 0 restored; 1 the
 * file is not a usable snapshot or a step failed (a message is printed);
 * -1 the file cannot be read. The running objects are disposed only after
 * the file has been read and checked, so on -1, and on 1 for a file that
 * fails the checks, nothing has changed. */
VORN_API int vorn_deserialiseJSON(const char *Path);
/* Writes the snapshot's properties and model data into the objects that
 * exist; creates and disposes nothing. Results as vorn_deserialiseJSON. */
VORN_API int vorn_inlineDeserialiseJSON(const char *Path);

/* Saves the named property of Obj as the member of that name of the JSON
 * object Properties (a "properties" value of a snapshot entry). */
VORN_API void vorn_serialiseProp2(void *Properties, vorn_Object *Obj,
                                  const char *PropName);
/* Writes the member PropName of the JSON object Properties into the
 * property of that name of Obj. */
VORN_API void vorn_deserialiseProp(void *Properties, vorn_Object *Obj,
                                   const char *PropName);

/* --- Model data ----------------------------------------------------------- */

/* Saves Count values of Kind under Name in the model's handle, replacing
 * what the name held. Values points to memory laid out as in the model's
 * record: Count elements of the kind (pointers for "object", "string" and
 * "dict"), or one vorn_IfaceRefArray for voTY_IfaceRefArray, whose entries
 * within its size are saved whatever Count says. A null Values, a kind
 * outside 1 to 21 and voTY_InternalPtr save nothing. */
VORN_API void vorn_serialiseProp(void *Extra, const char *Name, vorn_Type Kind,
                                 int Count, void *Values);
/* The number of values saved under Name (pairs of numbers count once for
 * the 64-bit kinds). A name that was not saved gives 0 and fails the
 * running restore. */
VORN_API int vorn_checkpointGetLength(void *Extra, const char *Name);
/* Value number Idx (from 0) saved under Name, of the saved kind. Texts,
 * buffers, dictionaries, vectors and lists are new and the caller's; a text
 * saved from a null pointer comes back as "<<vorn-string-nullptr>>". A
 * missing name or value gives the invalid value and fails the running
 * restore. */
VORN_API vorn_Propval vorn_checkpointGetValue(void *Extra, const char *Name,
                                              int Idx);
/* Whether a value was saved under Name; never fails the restore, so that a
 * model can read what older snapshots lack. */
VORN_API int vorn_snapshotHasValue(void *Extra, const char *Name);
/* Reads the Count 32-bit words saved under Name into Values: 1 when read,
 * 0 when the name was not saved (an older snapshot; Values unchanged), -1
 * when the saved values are not Count words (the restore refused). */
VORN_API int vorn_snapshotRestoreWords(void *Extra, const char *Name,
                                       int Count, uint32_t *Values);
/* The same two readers under their other names. */
VORN_API int vorn_snapshotGetLength(void *Extra, const char *Name);
VORN_API vorn_Propval vorn_snapshotGetValue(void *Extra, const char *Name,
                                            int Idx);

/* --- Checks before a restore --------------------------------------------- */

/* A check of what a model of the class saved, run by every restore over
 * the whole file before anything changes. Path is the snapshot file;
 * Properties and Extra are the handles of the entry's properties and model
 * data, read with the readers above (a reader that fails fails the check);
 * either may be null when the entry has none. A check refuses the file with
 * vorn_snapshotRefuse. */
typedef void (*vorn_SnapshotCheckFunc)(const char *ObjName, const char *Path,
                                       void *Properties, void *Extra);
/* Sets the check of Cls (by class name; a later call replaces it). */
VORN_API void vorn_setSnapshotCheck(vorn_Class *Cls,
                                    vorn_SnapshotCheckFunc Check);
/* Makes every restore leave the live value of the property PropName of
 * Cls: for an output path (a file the model writes to), which a snapshot,
 * perhaps from elsewhere, must not choose. */
VORN_API void vorn_snapshotKeepLive(vorn_Class *Cls, const char *PropName);
/* Fails the running snapshot operation with Message (an error line when
 * none runs). */
VORN_API void vorn_snapshotRefuse(const char *Message);
/* The path to open for the side file Name that a model saved beside the
 * snapshot at Path: Name taken relative to the snapshot's directory. An
 * absolute Name, or one that climbs out of that directory, is refused
 * (null, and the running operation fails). The text is the caller's to
 * free. */
VORN_API char *vorn_snapshotSideFile(const char *Path, const char *Name);

VORN_EXTERN_C_END

#endif

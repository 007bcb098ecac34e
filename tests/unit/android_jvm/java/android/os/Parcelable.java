package android.os;

/** Stand-in: the extra type a share intent's stream is put as. */
public interface Parcelable {}

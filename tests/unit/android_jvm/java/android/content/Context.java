package android.content;

/** Stand-in: the type the helper library takes its context as. */
public abstract class Context {}

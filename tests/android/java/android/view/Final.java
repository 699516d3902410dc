package android.view;

public final class Final {}
